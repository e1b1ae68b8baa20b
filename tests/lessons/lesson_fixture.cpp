#include "lesson_fixture.h"

#include "engine/audio/file_feeder.h"
#include "engine/audio/microphone.h"
#include "lessons/screen_steps.h"
#include "model/globals.h"
#include "voice/data.h"
#include "voice/lexicon.h"

namespace MERAK::LQ::test {

namespace {

// One word group, so it fits every prompt: its first word is judged, scored well.
constexpr const char* kWellSpoken = R"({"results": [{"corvane_object": "speech_verification_results",
    "token_correctness": [{"token": "<s>"}, {"token": "HH", "score": 90}, {"token": "AH", "score": 90},
    {"token": "</s>"}]}]})";

} // namespace

void LessonFixture::SetUp() {
    server_ = std::make_unique<tavimo::test::FakeVoiceServer>();
    server_->SetResult(kWellSpoken);
    tavimo::engine::audio::Microphone::Instance().SetBackend(
        std::make_unique<tavimo::engine::audio::FileFeeder>(std::vector<float>(16000 * 600, 0.2f), 2000));
    folder_ = std::make_unique<tavimo::test::TempFolder>();
    clock_.Set(100.0);
    AppOptions options{
        tavimo::test::BuiltAssets(), folder_->path(), {{"voiceServer", server_->BaseUrl()}}, false};
    // The app gets a pointer, so the clock must outlive it. It is a member declared before the
    // app, and TearDown destroys the app first.
    options.clock = &clock_;
    app_ = std::make_unique<HeadlessApp>(options);
    ASSERT_TRUE(app_->Start());
    ScreenSteps steps;
    // The inner lambda copies the pointer and not the text, which is enough because the names
    // passed below are string literals.
    auto record = [this](const char* name) { return [this, name] { steps_.emplace_back(name); }; };
    auto recordText = [this](const char* name) {
        return [this, name](const std::string& argument) {
            steps_.push_back(std::string(name) + "(" + argument + ")");
        };
    };
    steps.onLessonComplete = record("onLessonComplete");
    steps.onLessonAbort = record("onLessonAbort");
    steps.onAbortConfirmed = record("onAbortConfirmed");
    steps.onIntroComplete = record("onIntroComplete");
    steps.openLanguageMenu = record("openLanguageMenu");
    steps.closeTeach = record("closeTeach");
    steps.reportTutorialComplete = record("reportTutorialComplete");
    steps.openTeach = recordText("openTeach");
    steps.showCustom = recordText("showCustom");
    steps.showOverlay = recordText("showOverlay");
    steps.reportAchievement = recordText("reportAchievement");
    ScreenSteps::Install(std::move(steps));
    Tick(0.02);
}

void LessonFixture::TearDown() {
    // Tests for null because TearDown also runs after a SetUp that stopped early. The app gets one
    // more frame after Quit, and goes before the server it talks to.
    if (app_) app_->Quit();
    if (app_) app_->RunFrames(1);
    app_.reset();
}

// Builds the reply the server would give for these words: each word becomes a start token, its
// phones with a score of 90, and an end token. A word with the phones HH and AH gives four tokens.
void LessonFixture::ServeWellSpoken(const std::string& text) {
    std::string tokens;
    for (const std::string& key : Data::GetKeys(text)) {
        std::size_t start = 0;
        // For "a b", of size 3, the parts end at 1 and 3 and start becomes 2, then 4, which ends
        // the loop. An empty key gives one empty part and stops.
        while (start <= key.size()) {
            std::size_t end = std::min(key.find(' ', start), key.size());
            std::string part = key.substr(start, end - start);
            // Moved on before the empty part is skipped, or two spaces in a row would loop
            // forever.
            start = end + 1;
            if (part.empty()) continue;
            tokens += R"({"token": "<s>"},)";
            for (const std::string& phone : Lexicon::Instance().GetArpPhones(part))
                tokens += R"({"token": ")" + phone + R"(", "score": 90},)";
            tokens += R"({"token": "</s>"},)";
        }
    }
    // Each token ends in a comma and JSON allows none after the last. A text without words leaves
    // nothing to remove.
    if (!tokens.empty()) tokens.pop_back();
    server_->SetResult(
        R"({"results": [{"corvane_object": "speech_verification_results", "token_correctness": [)" + tokens +
        "]}]}");
}

void LessonFixture::Speak() {
    for (int frame = 0; frame < 20; ++frame)
        Tick(0.05);
}

void LessonFixture::Tick(double seconds) {
    // The clock moves first, so that the frame already sees the new time.
    clock_.Advance(seconds);
    app_->RunFrames(1);
}

// The clock gains at most 0.4 seconds over the 400 frames, so waiting for the network does not by
// itself run out a one-second stage.
bool LessonFixture::RunUntil(const std::function<bool()>& done) {
    for (int frame = 0; frame < 400; ++frame) {
        if (done()) return true;
        app_->Loop().Http().WaitForActivity(0.02);
        Tick(0.001);
    }
    return done();
}

std::vector<std::string> LessonFixture::TakeSteps() {
    std::vector<std::string> taken;
    // The swap leaves the kept list empty for the next call.
    taken.swap(steps_);
    return taken;
}

template <typename T> T LessonFixture::Get(const std::string& key) {
    return Common::Model::Globals::Instance().Get<T>(key);
}
// The template's body is in this source file, so the test files can link only against the types
// listed here. Another type needs a line of its own, or the test reads Globals directly.
template bool LessonFixture::Get<bool>(const std::string&);
template int LessonFixture::Get<int>(const std::string&);
template std::string LessonFixture::Get<std::string>(const std::string&);

void LessonFixture::Set(const std::string& key, const std::string& value) {
    Common::Model::Globals::Instance().Set(key, value);
}

} // namespace MERAK::LQ::test
