// The lesson translation: the service's replies, the kept translation and the computed offer.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "lesson_fixture.h"
#include "lessons/lesson_translation.h"
#include "model/globals.h"
#include "model/vars.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Keys = Common::Model::Vars::LessonTranslations;

// Two things are checked for each reply: whether a text comes back, and whether an error message
// is left. They are separate, because a proper "failure" reply gives no text but is no error
// either.
TEST(TranslationReplyTest, OnlyASuccessWithATextIsATranslation) {
    struct Case {
        const char* body;
        const char* text; // null: no translation
        bool logged;
    };
    // The error cases cover a missing or wrongly typed text, a missing status, a body that is not
    // an object, an empty body, one that is not JSON, and a deeply nested value where the text
    // belongs.
    const Case cases[] = {
        {R"({"status": "success", "text": "Hola"})", "Hola", false},
        {R"({"status": "failure", "text": "Hola"})", nullptr, false},
        {R"({"status": "success"})", nullptr, true},
        {R"({"status": "success", "text": 5})", nullptr, true},
        {R"({"text": "Hola"})", nullptr, true},
        {R"(["success"])", nullptr, true},
        {"", nullptr, true},
        {"not json", nullptr, true},
        {R"({"status": "success", "text": [[[[[[[[[[[[]]]]]]]]]]]]})", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string error;
        auto text = LessonTranslation::ReadReply(c.body, &error);
        EXPECT_EQ(text.has_value(), c.text != nullptr);
        // Both are tested because each is dereferenced below, and a wrong result has already been
        // reported above.
        if (c.text && text) {
            EXPECT_EQ(*text, c.text);
        }
        EXPECT_EQ(!error.empty(), c.logged);
    }
}

// A translation service on loopback that answers "id:language" in upper case, or fails on request.
class TranslationTest : public LessonFixture {
protected:
    void SetUp() override {
        // The handler runs on the server's thread while the test reads the count and sets the
        // failure flag, which is why both are atomic.
        translator_.Post("/translate", [this](const httplib::Request& request, httplib::Response& response) {
            ++requests_;
            if (fail_) {
                response.set_content(R"({"status": "error"})", "application/json");
                return;
            }
            // The text carries the phrase and the language, so a test can tell which request a
            // translation came from.
            std::string text = request.get_param_value("id") + ":" + request.get_param_value("language");
            response.set_content(R"({"status": "success", "text": ")" + text + R"("})", "application/json");
        });
        // Binding comes before the thread starts, so the port the system chose is known when the
        // address is put together.
        port_ = translator_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { translator_.listen_after_bind(); });
        // Waits until the server accepts requests, so that none can arrive before it and TearDown
        // finds it running.
        while (!translator_.is_running())
            std::this_thread::yield();
        // The address is set after the app has started, and before any test asks for a
        // translation.
        LessonFixture::SetUp();
        Globals::Instance().Set("env.translation_api",
                                "http://127.0.0.1:" + std::to_string(port_) + "/translate");
    }
    void TearDown() override {
        // The app goes first, so it sends nothing to a server that is closing. Stopping the server
        // then makes the listening call return, without which the join would wait forever.
        LessonFixture::TearDown();
        translator_.stop();
        thread_.join();
    }

    std::string State() { return Get<std::string>(Keys::STATE); }
    // Any state but PROCESSING counts, ERROR included, so a caller still has to check which one it
    // got. It is true at once when no request is under way.
    bool Settled() {
        return RunUntil([this] { return State() != "PROCESSING"; });
    }

    httplib::Server translator_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<bool> fail_{false};
};

TEST_F(TranslationTest, ATranslationIsAskedForOncePerPhraseAndLanguage) {
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    EXPECT_TRUE(Get<bool>(Keys::CAN_TRANSLATE));
    LessonTranslation::Translate("general_0143");
    // Checked before any frame runs: Translate itself sets the state, so Settled cannot return
    // early on an older one.
    EXPECT_EQ(State(), "PROCESSING");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(State(), "READY");
    EXPECT_EQ(Get<std::string>(Keys::TEXT), "general_0143:es");
    // The same phrase in the same language is answered from the kept translation: READY at once,
    // with the request count still at 1.
    LessonTranslation::Translate("general_0143");
    EXPECT_EQ(State(), "READY");
    EXPECT_EQ(requests_.load(), 1);

    // The kept translation belongs to the language too, so the same phrase in French goes to the
    // service and makes the count 2.
    Globals::Instance().Set("persist.settings.language", std::string("fr"));
    LessonTranslation::Translate("general_0143");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Get<std::string>(Keys::TEXT), "general_0143:fr");
    EXPECT_EQ(requests_.load(), 2);
}

TEST_F(TranslationTest, AFailedReplyKeepsThePreviousTranslation) {
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    LessonTranslation::Translate("general_0143");
    ASSERT_TRUE(Settled());
    // From here the service answers with the status "error" and no text, a reply that arrives but
    // holds no translation.
    fail_ = true;
    LessonTranslation::Translate("general_0415");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(State(), "ERROR");
    // Text and ID stay together as those of the last success. If the ID had moved on to the failed
    // phrase, the old text would pass for its translation.
    EXPECT_EQ(Get<std::string>(Keys::TEXT), "general_0143:es");
    EXPECT_EQ(Get<std::string>(Keys::PREVIOUS_ID), "general_0143");

    // The other kind of failure: no server answers at all. It has to end in ERROR as well and not
    // stay in PROCESSING.
    Globals::Instance().Set("env.translation_api", std::string("http://127.0.0.1:1/nothing-listens"));
    LessonTranslation::Translate("general_0415");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(State(), "ERROR");
}

TEST_F(TranslationTest, TheOfferFollowsTheLearnersLanguage) {
    // Narrows the offer to two languages, so that a learner's language can be known to the sheet
    // and still not be offered.
    LessonTranslation::SetServiceLanguages({"es", "ca"});
    std::vector<bool> told;
    // Keeps each value it is told, so the test can compare what listeners hear with what a direct
    // read of the key gives.
    auto listener = [&told](const bool& offered) { told.push_back(offered); };
    Globals::Instance().AddListener<bool>(Keys::CAN_TRANSLATE,
                                          Globals::OnChangeOf<bool>(Common::Model::ListenerOwner(),
                                                                    Common::Model::ListenerKey(&told),
                                                                    listener),
                                          false);
    Globals::Instance().Set("persist.settings.language", std::string("en")); // English has none
    EXPECT_FALSE(Get<bool>(Keys::CAN_TRANSLATE));
    // Stops here if the listener heard nothing, since back() on an empty vector is undefined.
    ASSERT_FALSE(told.empty());
    EXPECT_FALSE(told.back());
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    // The offer is computed from the language: no call but the language setting is needed for it
    // to change, both for readers and for listeners.
    EXPECT_TRUE(Get<bool>(Keys::CAN_TRANSLATE));
    EXPECT_TRUE(told.back());

    // A language the service cannot translate into is not offered, though the sheet names one.
    Globals::Instance().Set("persist.settings.language", std::string("ja"));
    EXPECT_FALSE(Get<bool>(Keys::CAN_TRANSLATE));
    // Going back to Spanish shows that the refusal for Japanese does not stick.
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    EXPECT_TRUE(Get<bool>(Keys::CAN_TRANSLATE));
}

} // namespace
} // namespace MERAK::LQ::test
