// The lesson translation: the service's replies, the kept translation and the computed offer.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "lesson_fixture.h"
#include "lessons/lesson_translation.h"
#include "model/globals.h"
#include "model/vars.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Keys = Common::Model::Vars::LessonTranslations;

TEST(TranslationReplyTest, OnlyASuccessWithATextIsATranslation) {
    struct Case {
        const char* body;
        const char* text; // null: no translation
        bool logged;
    };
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
        if (c.text && text) EXPECT_EQ(*text, c.text);
        EXPECT_EQ(!error.empty(), c.logged);
    }
}

// A translation service on loopback that answers "id:language" in upper case, or fails on request.
class TranslationTest : public LessonFixture {
protected:
    void SetUp() override {
        server_.Post("/translate", [this](const httplib::Request& request, httplib::Response& response) {
            ++requests_;
            if (fail_) {
                response.set_content(R"({"status": "error"})", "application/json");
                return;
            }
            std::string text = request.get_param_value("id") + ":" + request.get_param_value("language");
            response.set_content(R"({"status": "success", "text": ")" + text + R"("})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        server_.wait_until_ready();
        LessonFixture::SetUp();
        Globals::Instance().Set("env.translation_api", "http://127.0.0.1:" + std::to_string(port_) + "/translate");
    }
    void TearDown() override {
        LessonFixture::TearDown();
        server_.stop();
        thread_.join();
    }

    std::string State() { return Get<std::string>(Keys::STATE); }
    bool Settled() { return RunUntil([this] { return State() != "PROCESSING"; }); }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<bool> fail_{false};
};

TEST_F(TranslationTest, ATranslationIsAskedForOncePerPhraseAndLanguage) {
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    EXPECT_TRUE(Get<bool>(Keys::CAN_TRANSLATE));
    LessonTranslation::Translate("general_0143");
    EXPECT_EQ(State(), "PROCESSING");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(State(), "READY");
    EXPECT_EQ(Get<std::string>(Keys::TEXT), "general_0143:es");
    LessonTranslation::Translate("general_0143");
    EXPECT_EQ(State(), "READY");
    EXPECT_EQ(requests_.load(), 1);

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
    fail_ = true;
    LessonTranslation::Translate("general_0415");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(State(), "ERROR");
    EXPECT_EQ(Get<std::string>(Keys::TEXT), "general_0143:es");
    EXPECT_EQ(Get<std::string>(Keys::PREVIOUS_ID), "general_0143");

    Globals::Instance().Set("env.translation_api", std::string("http://127.0.0.1:1/nothing-listens"));
    LessonTranslation::Translate("general_0415");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(State(), "ERROR");
}

TEST_F(TranslationTest, TheOfferFollowsTheLearnersLanguage) {
    int notified = 0;
    auto count = [&notified] { ++notified; };
    Globals::Instance().AddListener(Keys::CAN_TRANSLATE,
                                    Globals::BlindOnChange(Common::Model::ListenerOwner(), Common::Model::ListenerKey(&notified), count),
                                    false);
    Globals::Instance().Set("persist.settings.language", std::string("en")); // English has none
    EXPECT_FALSE(Get<bool>(Keys::CAN_TRANSLATE));
    EXPECT_FALSE(LessonTranslation::CanTranslate());
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    EXPECT_TRUE(Get<bool>(Keys::CAN_TRANSLATE));
    EXPECT_EQ(notified, 2);
}

} // namespace
} // namespace MERAK::LQ::test
