/*
 * Brings the app up in one pass and offers two developer listings over the loaded lessons. The
 * steps pass data to each other mainly through the shared Globals store, under string keys, so
 * their order matters: the environment is read before the embedded servers look up their settings,
 * and the sheets are loaded before the services and lessons are initialised. A std::exception from
 * a step ends in Initialize, which logs it and returns false. Failures of the environment file and
 * of the two embedded servers are caught closer to their source, and start-up continues past them.
 */
#include "app/init.h"

#include <algorithm>
#include <stdexcept>

#include "accents/accents.h"
#include "accents/dialects.h"
#include "accents/recording_hooks.h"
#include "accents/voice_print.h"
#include "app/command_list.h"
#include "app/controller.h"
#include "app/env.h"
#include "app/frame_callbacks.h"
#include "app/hooks.h"
#include "app/runtime_platform.h"
#include "content/brain.h"
#include "engine/frame_loop.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "app/lesson_hooks.h"
#include "lessons/adaptive_controller.h"
#include "lessons/custom_input_state.h"
#include "lessons/intro_state.h"
#include "lessons/lesson_state.h"
#include "lessons/lesson_translation.h"
#include "lessons/teach_controller.h"
#include "lessons/tutorial.h"
#include "model/global_polling.h"
#include "model/globals.h"
#include "model/persistence.h"
#include "model/persistence_catalogues.h"
#include "model/persistence_storage.h"
#include "model/tsv.h"
#include "model/vars.h"
#include "server/embedded_server.h"
#include "services/account.h"
#include "services/analytics_controller.h"
#include "services/deep_links.h"
#include "services/experiments/ab_testing.h"
#include "services/link_inbox.h"
#include "services/localization.h"
#include "services/qa_log.h"
#include "services/qa_tools.h"
#include "services/service_components.h"
#include "services/translation_server/apertium_translator.h"
#include "services/translation_server/embedded_translation_server.h"
#include "views/prompt_audio_controller.h"
#include "shells/shell.h"
#include "voice/corvane.h"
#include "voice/lexicon.h"
#include "voice/microphone_data.h"
#include "voice/nearest_name.h"
#include "voice/recorder.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Utils::FrameCallbacks;
namespace engine = tavimo::engine;
namespace model = Common::Model;

// Pairs a resource name with the Globals key its table is loaded under. Other code depends on the
// root: ValidateContent, for instance, reads "sheet.lessons" for the ids and
// "sheet.lessons.<id>.text" for a lesson's text.
struct SheetSource {
    const char* root;
    const char* resource;
};

// The nine sheets, in the order they load.
constexpr SheetSource kSheets[] = {
    {"sheet.configs", "Generated/configs"},         {"sheet.strings", "Generated/strings"},
    {"sheet.lessons", "Generated/lessons"},         {"sheet.common_words", "Generated/common_words"},
    {"sheet.tags", "Generated/tags"},               {"sheet.accents", "Generated/accents"},
    {"sheet.intros", "Generated/intros"},           {"sheet.replacements", "Generated/replacements"},
    {"sheet.dialects", "Generated/dialects"},
};

// With no voice server named, or "embedded", the app runs its own on loopback and points the
// client at it. A server that cannot start leaves the setting as it is: recordings then fail with
// the client's own message, and start-up goes on.
void StartEmbeddedVoiceServer() {
    std::string configured = Globals::Instance().Get<std::string>(Env::VOICE_SERVER);
    // An address of another server ends the function here, so nothing is started and the two
    // runtime override keys are left alone.
    if (!configured.empty() && configured != "embedded") return;
    try {
        std::string url = tavimo::server::EmbeddedServer::Start();
        // Its threads must end before the process tears down what they use.
        FrameCallbacks::Instance().AddOnQuit(FrameCallbacks::Callback::Free(&tavimo::server::EmbeddedServer::Stop));
        // Set only after Start has returned an address, so an exception from it leaves both keys
        // untouched. The environment setting itself is not rewritten here, unlike in
        // StartEmbeddedTranslationServer.
        Globals::Instance().Set("runtime.corvane.override", true);
        Globals::Instance().Set("runtime.corvane.override.url", url);
    } catch (const std::exception& failure) {
        engine::LogError(std::string("Init: the embedded voice server did not start: ") + failure.what());
    }
}

// The same for the translation service: with none named, or "embedded", the lesson translation
// talks to the app's own, on loopback.
void StartEmbeddedTranslationServer() {
    const std::string configured = Globals::Instance().Get<std::string>(Env::TRANSLATION_API);
    if (!configured.empty() && configured != "embedded") return;
    try {
        const std::string url = tavimo::services::EmbeddedTranslationServer::Start();
        FrameCallbacks::Instance().AddOnQuit(
            FrameCallbacks::Callback::Free(&tavimo::services::EmbeddedTranslationServer::Stop));
        // Replaces the setting itself, so code that reads it from now on gets the loopback address
        // instead of an empty text or "embedded".
        Globals::Instance().Set(Env::TRANSLATION_API, url);
        // A language without an installed pair is not offered at all.
        LessonTranslation::SetServiceLanguages(tavimo::services::ApertiumTranslator().Languages());
    } catch (const std::exception& failure) {
        engine::LogError(std::string("Init: the embedded translation service did not start: ") + failure.what());
    }
}

// Registered for pause as well as quit, so changed values are also checked for while the app is
// merely paused.
void CommitPersistence() { model::PersistenceStorage::Instance().CheckIfDirty(); }
void PollGlobals() { model::GlobalPolling::Update(); }

// A local static is built on first use, so the command line can fill the list before Initialize
// runs. Keys are held without the "env." prefix, which LoadEnv adds.
std::vector<std::pair<std::string, std::string>>& EnvOverrides() {
    static std::vector<std::pair<std::string, std::string>> overrides;
    return overrides;
}

// Only blanks and tabs part a key from its value. An equals sign does not: the environment line
// "KEY=1" is one long key, and ReadEnvText rejects it for having no value.
bool IsEnvSeparator(char c) { return c == ' ' || c == '\t'; }

// An override of a key that neither the app reads nor the environment file holds is most likely a
// typing mistake; it is still applied.
void WarnOfUnknownEnvKey(const std::string& key) {
    // Both lists are joined because NearestName should be able to suggest a key from either of
    // them. The key to check arrives with its "env." prefix.
    std::vector<std::string> known(std::begin(Env::KNOWN), std::end(Env::KNOWN));
    known.insert(known.end(), std::begin(Env::SERVICE_KEYS), std::end(Env::SERVICE_KEYS));
    if (std::find(known.begin(), known.end(), key) != known.end()) return;
    // A non-empty value means the environment file, or an earlier override, has already set this
    // key. The test depends on LoadEnv calling this before it stores the override.
    if (!Globals::Instance().Get<std::string>(key).empty()) return;
    std::string warning = "Init: " + key + " is not a key the app reads";
    if (std::optional<std::string> nearest = NearestName(key, known))
        warning += "; did you mean " + *nearest + "?";
    engine::LogWarning(warning);
}

}  // namespace

// Call this before Initialize, because LoadEnv applies the list during start-up. A second call
// replaces the earlier list as a whole and does not add to it.
void Init::SetEnvOverrides(std::vector<std::pair<std::string, std::string>> overrides) {
    EnvOverrides() = std::move(overrides);
}

bool Init::Initialize() {
    try {
        // The scene's polling component: polled composites reach their listeners every frame.
        FrameCallbacks::Instance().AddEveryFrame(FrameCallbacks::Callback::Free(&PollGlobals));

        QALog::Init();
        // Loaded before the commit callbacks are registered: if loading throws, neither pause nor
        // quit will commit a store that was never read.
        model::PersistenceStorage::Instance().Load();
        FrameCallbacks::Instance().AddOnPause(FrameCallbacks::Callback::Free(&CommitPersistence));
        FrameCallbacks::Instance().AddOnQuit(FrameCallbacks::Callback::Free(&CommitPersistence));

        LoadVersionInformation();
        AnalyticsController::Init();
        Hooks::Analytics::ReportScreen.Install(&AnalyticsController::ReportScreen);
        Hooks::Analytics::ReportOverlay.Install(&AnalyticsController::ReportOverlay);
        // Active may return null when no frame loop is running; the target rate is then not set.
        if (engine::FrameLoop* loop = engine::FrameLoop::Active()) loop->SetTargetFrameRate(60);
        Common::Shells::Shell::RegisterAll(Commands::CommandList());
        // Must come before the two server starts, which decide from the environment settings
        // whether to run at all.
        LoadEnv();
        StartEmbeddedVoiceServer();
        StartEmbeddedTranslationServer();
        Globals::Instance().Set(model::Vars::System::PLATFORM, CurrentPlatform());
        // A missing sheet throws, which ends start-up before any of the services below are
        // initialised.
        LoadSheets();
        QATools::Init();
        RegisterServiceComponents();
        Localization::Initialize();
        model::Persistence::Instance().PersistAll(model::Persist::Params(), "");
        Accents::Init();
        Dialects::Init();
        DeepLinks::Init();
        ABTesting::Init();
        Account::Init();
        // Links posted by `tavimo open-link` reach the services above from the first frame on.
        LinkInbox::Init();
        // The tutorial keeps its progress in these keys.
        model::Persistence::Instance().PersistAll(model::TutorialPersisted::Params());
        Tutorial::Init();
        CustomInputState::Init();
        VoicePrint::Init();
        Content::Brain::Init();
        InstallRecordingHooks();
        // Audio: the microphone service exists from here on and the recorder starts enabled. (On a
        // phone the prompt player would also route playback to the loudspeaker here; the desktop has
        // no such switch.)
        MicrophoneData::Instance();
        Recorder::Instance().Reset();
        LessonState::Init();
        AdaptiveController::Init();
        TeachController::Init();
        LessonTranslation::Init();
        IntroState::Start();
        // The lesson hooks are filled before Controller::Start, so the lesson steps are in place
        // when the controller begins.
        InstallLessonHooks();
        PromptAudioController::InstallLessonSteps();
        Controller::Start();
        // Comes last, so a start-up that threw in an earlier step does not get here.
        AnalyticsController::AppStart();
        return true;
    } catch (const std::exception& failure) {
        // Nothing is undone at this point: callbacks registered by the steps that did run, such as
        // the commit on quit, stay registered.
        engine::LogError(std::string("Init: start-up stopped: ") + failure.what());
        return false;
    }
}

void Init::LoadVersionInformation() { Globals::Instance().Set(model::Vars::App::VERSION, std::string(TAVIMO_VERSION)); }

// Stops at the first missing resource. The sheets before it in the table are then already in
// Globals and those after it are not.
void Init::LoadSheets() {
    for (const SheetSource& sheet : kSheets) {
        std::optional<std::string> text = engine::Resources::Instance().LoadText(sheet.resource);
        if (!text) throw std::runtime_error(std::string("the sheet resource ") + sheet.resource + " is missing");
        model::TSV::LoadTSV(sheet.root, *text);
    }
}

// Turns each lesson's text into the transcript form and logs the lessons whose transcript the
// lexicon does not verify. It reads from Globals, so the sheets must be loaded first.
void Init::ValidateContent() {
    auto ids = Globals::Instance().Get<model::TextList>("sheet.lessons");
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const std::string& id = ids[position];
        std::string text = Globals::Instance().Get<std::string>("sheet.lessons." + id + ".text");
        std::string transcript = SRQ::VoiceRecognition::Corvane::GetTranscript(text, true);
        if (!Lexicon::Instance().Verify(std::string_view(transcript))) {
            // The logged number is the zero-based position plus 3, so the first lesson appears as
            // 3.
            engine::LogError(std::to_string(position + 3) + "         " + id);
        }
    }
}

// Gathers the distinct tags in the order they first appear, which is why a vector is searched
// instead of using a sorted set. The result is logged as one message in which each line holds a
// tag twice, parted by a tab.
void Init::ListTags() {
    std::vector<std::string> tags;
    for (const std::string& id : Globals::Instance().Get<model::TextList>("sheet.lessons")) {
        for (const std::string& tag : Globals::Instance().Get<model::TextList>("sheet.lessons." + id + ".tags")) {
            if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
        }
    }
    std::string listing;
    for (const std::string& tag : tags) listing += tag + "\t" + tag + "\n";
    engine::Log(listing);
}

void Init::ReadEnvText(std::string_view text) {
    std::size_t lineNumber = 1;  // counted in line feeds, as an editor shows them
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        // The last line may lack a line break. Its end is then the text's end, start becomes one
        // past it, and the loop finishes; an empty text ends the same way after one empty line.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Taken before the count moves on, because the line feed that ends a line still belongs to
        // that line.
        std::size_t thisLine = lineNumber;
        if (end < text.size() && text[end] == '\n') ++lineNumber;
        if (line.empty()) continue;
        std::size_t keyStart = 0;
        while (keyStart < line.size() && IsEnvSeparator(line[keyStart])) ++keyStart;
        std::size_t keyEnd = keyStart;
        while (keyEnd < line.size() && !IsEnvSeparator(line[keyEnd])) ++keyEnd;
        std::size_t valueStart = keyEnd;
        while (valueStart < line.size() && IsEnvSeparator(line[valueStart])) ++valueStart;
        // Must precede the check below: on a line of blanks valueStart also equals the line's
        // length, so it would be reported as a key without a value.
        if (keyStart == line.size()) continue;  // blanks only: nothing to read
        if (valueStart == line.size()) {
            throw std::runtime_error("env line " + std::to_string(thisLine) + ": the key " +
                                     std::string(line.substr(keyStart, keyEnd - keyStart)) + " has no value");
        }
        // The value runs to the end of the line, with inner and trailing blanks kept: "NAME  a b "
        // stores "a b ". A key that appears twice keeps its last value.
        Globals::Instance().Set("env." + std::string(line.substr(keyStart, keyEnd - keyStart)),
                                std::string(line.substr(valueStart)));
    }
}

void Init::LoadEnv() {
    try {
        std::optional<std::string> text = engine::Resources::Instance().LoadText("env");
        // Thrown so that a missing resource takes the same path as a malformed one: it is logged
        // below and start-up goes on.
        if (!text) throw std::runtime_error("the resource env is missing");
        ReadEnvText(*text);
    } catch (const std::exception& failure) {
        engine::LogException(failure.what());
        engine::LogError("Init could not load env file.");
    }
    // Outside the try block, so the overrides are applied even when the file could not be read or
    // was read only in part.
    for (const auto& [key, value] : EnvOverrides()) {
        // The check comes before Set; after it, any override with a non-empty value would look
        // like a key the file already holds.
        WarnOfUnknownEnvKey("env." + key);
        Globals::Instance().Set("env." + key, value);
    }
}

}  // namespace MERAK::LQ
