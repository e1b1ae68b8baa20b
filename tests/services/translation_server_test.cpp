/*
 * Tests the translation server at three levels: reading the lesson sheet, answering HTTP posts,
 * and running the external translator program. The server tests start a real server for each test
 * and post forms to it. The translator tests replace the program with small shell scripts, so that
 * failures, hangs and floods can be produced at will without Apertium being installed.
 */
#include "services/translation_server/translation_server.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/http_client.h"
#include "services/translation_server/apertium_translator.h"
#include "services/translation_server/lesson_texts.h"
#include "support/test_folders.h"

namespace tavimo::services {
namespace {

// A sheet has a row of column names, a row of types and then the data; the empty line between them
// must do no harm.
constexpr const char* kLessons = "id\ttext\ttags\nstring\tstring\t[string]\n\n"
                                 "general_0001\tI need help.\t\n"
                                 "hotel_0001\tThe room is ready.\thotel\n";

TEST(LessonTextsTest, ReadsTheSheetAsTheAppDoes) {
    struct Case {
        const char* sheet;
        const char* id;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {kLessons, "hotel_0001", "The room is ready."},
        {kLessons, "hotel_0002", std::nullopt},
        {"text\tid\r\nstring\tstring\r\nHello\ta\r\n", "a", "Hello"}, // any column order, CR LF
        {"id\ttext\tid\ns\ts\ts\nx\tHi\tb\n", "b", "Hi"},             // the last "id" counts
        {"id\ttext\ns\ts\na\tfirst\na\tsecond\n", "a", "second"},     // a later row replaces
        {"id\ttext\ns\ts\nshort\n", "short", ""},                     // no text cell
    };
    // An absent id gives nullopt, while a row that has an id but no text cell gives an empty
    // string. The two must not be confused.
    for (const Case& c : cases)
        EXPECT_EQ(LessonTexts::Parse(c.sheet).Text(c.id), c.text) << c.sheet;
    // Refused are an empty sheet, one without the row of types, and one without a "text" column.
    for (const char* bad : {"", "id\ttext\n", "id\twords\nstring\tstring\n"})
        EXPECT_THROW(LessonTexts::Parse(bad), std::runtime_error) << bad;
}

struct Reply {
    int status = 0;
    nlohmann::json body;
};

class TranslationServerTest : public ::testing::Test {
protected:
    void SetUp() override { url_ = server_.Start(); }

    Reply Post(const std::string& body) {
        httplib::Client client(url_.substr(0, url_.rfind('/')));
        auto result = client.Post("/translate", body, "application/x-www-form-urlencoded");
        // Without an answer, the status stays 0, which matches no expected status, so the test
        // fails instead of reading a missing result.
        if (!result) return {};
        // With exceptions turned off, a body that is not JSON becomes a discarded value and the
        // comparisons fail normally.
        return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
    }
    Reply Translate(const std::string& id, const std::string& language) {
        return Post(engine::FormEncode({{"id", id}, {"language", language}}));
    }

    TranslationServer server_{TranslationServerOptions{}, LessonTexts::Parse(kLessons)};
    std::string url_;
};

TEST_F(TranslationServerTest, TranslatesALessonIntoALanguageWithAPair) {
    // This test needs the real program and its language data, so it is skipped where they are
    // missing.
    if (!ApertiumTranslator().Supports("es")) GTEST_SKIP() << "apertium-eng-spa is not installed";
    const Reply reply = Translate("general_0001", "es");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["status"], "success");
    EXPECT_EQ(reply.body["text"], "Necesito ayuda.");
    EXPECT_EQ(Translate("general_0001", "es").body, reply.body); // the second time from the cache
}

TEST_F(TranslationServerTest, AnswersEveryOtherRequestWithoutSuccess) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* answer;
    };
    // A well-formed request that cannot be served still gets HTTP 200, with the reason in the
    // body's status; only malformed ones get 400. "%e" is malformed because an escape needs two
    // hex digits.
    const Case cases[] = {
        {"language without a pair", engine::FormEncode({{"id", "general_0001"}, {"language", "ja"}}), 200,
         "unknown language"},
        {"unknown lesson", engine::FormEncode({{"id", "general_9999"}, {"language", "es"}}), 200,
         "unknown lesson"},
        {"no language", engine::FormEncode({{"id", "general_0001"}}), 400, "bad request"},
        {"not URL-encoded", "id=general_0001&language=%e", 400, "bad request"},
    };
    for (const Case& c : cases) {
        const Reply reply = Post(c.body);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.body["status"], c.answer) << c.what;
        EXPECT_EQ(reply.body["text"], "") << c.what;
    }
    // A body of over 5000 characters is refused for its size with 413, before the unknown id could
    // matter.
    EXPECT_EQ(Post("id=" + std::string(5000, 'x') + "&language=es").status, 413);
}

TEST_F(TranslationServerTest, APortInUseIsAnError) {
    const std::string port = url_.substr(url_.rfind(':') + 1, url_.rfind('/') - url_.rfind(':') - 1);
    TranslationServerOptions options;
    options.port = std::stoi(port);
    TranslationServer second(options, LessonTexts::Parse(kLessons));
    EXPECT_THROW(second.Start(), std::runtime_error);
    server_.Stop();
    server_.Stop(); // idempotent
}

// A stand-in translator: a script in place of the program, with a mode file for every pair.
class FakeApertium {
public:
    explicit FakeApertium(const std::string& script) {
        // The mode files are empty: here their names alone say which pairs are installed.
        for (const char* pair : {"eng-spa", "eng-cat", "en-gl"})
            test::WriteFile(folder_ / (std::string(pair) + ".mode"), "");
        test::WriteFile(folder_ / "translate", "#!/bin/sh\n" + script + "\n");
        ::chmod((folder_ / "translate").c_str(), 0755);
        settings_.program = (folder_ / "translate").string();
        settings_.modes = folder_.path();
        // The small limits let the hanging and flooding scripts fail quickly. The expected
        // messages below quote both numbers, so they have to change together.
        settings_.timeout = std::chrono::milliseconds(300);
        settings_.maxOutputBytes = 1000;
    }
    const ApertiumSettings& settings() const { return settings_; }

private:
    // The folder holds the script and the mode files, so this object must outlive the translator
    // that uses its settings.
    test::TempFolder folder_;
    ApertiumSettings settings_;
};

TEST(ApertiumTranslatorTest, FailuresOfTheTranslatorAreErrorsNotTranslations) {
    struct Case {
        const char* what;
        const char* script;
        const char* error;
    };
    // With exec, the shell is replaced by sleep or yes, so the process the translator started is
    // the very one that hangs or floods. An empty error marks the case that must succeed.
    const Case cases[] = {
        {"fails", "exit 3", "failed (status 3)"},
        {"hangs", "exec sleep 30", "took longer than 300 ms"},
        {"floods", "exec yes", "wrote more than 1000 bytes"},
        {"stops reading at once", "exit 0", ""},
    };
    for (const Case& c : cases) {
        FakeApertium fake(c.script);
        const ApertiumTranslator translator(fake.settings());
        std::string error;
        // 200000 bytes are more than a Linux pipe holds by default (65536), so the input cannot
        // simply be left in the pipe when the script does not read it.
        const auto translated = translator.Translate("es", std::string(200000, 'a'), error);
        if (*c.error == '\0') {
            EXPECT_TRUE(translated.has_value()) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(translated.has_value()) << c.what;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
    // This script prints its first two arguments and then drains its input, so the "translation"
    // shows how the program was called. The line end that echo adds is not in the result.
    FakeApertium echo("echo \"$1 $2\"; cat >/dev/null");
    const ApertiumTranslator translator(echo.settings());
    std::string error;
    EXPECT_EQ(translator.Translate("gl", "anything", error), "-u en-gl"); // the pair from the table
    EXPECT_EQ(translator.Languages(), (std::vector<std::string>{"es", "ca", "gl"}));
    // The argument is a language code such as "es"; the name of an installed pair is not accepted
    // in its place.
    EXPECT_FALSE(translator.Translate("eng-spa", "anything", error));
}

} // namespace
} // namespace tavimo::services
