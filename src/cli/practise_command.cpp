/*
 * Records one prompt from a file, the synthesiser or the microphone, has it judged by the voice
 * server and prints the judgement as text or JSON. RunPractise installs the capture backend,
 * starts the app without a window, checks the prompt and then runs frames while it records and
 * until the RecognitionJob is done. The order matters because the microphone starts during
 * start-up, from the backend already set. Its failures leave through Report, so a run with --json
 * fails with the same status as one without. The two report builders match result words to prompt
 * words by index.
 */
#include "cli/practise_command.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/app_options.h"
#include "cli/exit_status.h"
#include "content/brain.h"
#include "content/history.h"
#include "engine/audio/file_feeder.h"
#include "engine/audio/microphone.h"
#include "engine/audio/sdl_capture.h"
#include "engine/audio_file.h"
#include "engine/log.h"
#include "engine/speech_synthesizer.h"
#include "voice/corvane.h"
#include "voice/lexicon.h"
#include "voice/microphone_data.h"
#include "voice/phoneme_converter.h"
#include "voice/recognition_job.h"

namespace tavimo::cli {
namespace {

using MERAK::LQ::RecordingResult;
using nlohmann::ordered_json;

// The command's callback makes sure that exactly one of wav, say and mic is chosen. MakeBackend
// relies on this: with neither mic nor say set, it reads wav as a path.
struct PractiseArgs {
    std::string text;
    std::string wav;
    bool say = false;
    bool mic = false;
    std::string voiceServer;
    bool json = false;
};

// After the last sample of a file the ring is read once more, so the partial chunk is complete.
constexpr long kFramesAfterFeed = 2;

// A run that ends without a judgement: its exit status and what went wrong, in words a person
// understands; `kind` names the failure for --json.
struct Failure {
    int status;
    std::string kind;
    std::string message;
};

// One line on standard error, or with --json one error object on standard output.
int Report(const PractiseArgs& args, const Failure& failure) {
    if (args.json) {
        ordered_json report;
        report["text"] = args.text;
        report["error"] = {{"kind", failure.kind}, {"message", failure.message}};
        std::cout << report.dump(2) << "\n";
    } else {
        std::cerr << "practise: " << failure.message << "\n";
    }
    return failure.status;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    // With position 0 rfind can match only at the start, so the rest of the text is not searched.
    return text.rfind(prefix, 0) == 0;
}

// The voice session's own failure texts (they stay in the log as they are) in words.
Failure SessionFailure(const std::string& message) {
    using MERAK::SRQ::VoiceRecognition::Corvane;
    // These prefixes must equal the session's own texts letter for letter, odd spelling included.
    // A text that no longer matches falls through to the general "session" failure at the end.
    constexpr std::string_view kTooLong = "Exceeeding Max Audio length of ";
    constexpr std::string_view kRequestError = "Corvane request www.error : ";
    const std::string server = Corvane::BaseUrl();
    if (StartsWith(message, kTooLong)) {
        // maxLength counts samples, so dividing it by the sample rate gives seconds.
        return {kExitSessionFailed, "too_long",
                "the recording is longer than " + std::to_string(Corvane::maxLength / engine::kSampleRate) +
                    " s, the most one session takes"};
    }
    if (StartsWith(message, kRequestError)) {
        // The transport's own detail after its first sentence ("Couldn't connect to server: Failed to
        // connect to ... after 0 ms: ...") says nothing more to a person.
        std::string reason = message.substr(kRequestError.size());
        // Cuts "Couldn't connect to server: Failed to connect to ..." down to "Couldn't connect to
        // server". Without a ": " find returns npos and the whole reason is kept.
        reason = reason.substr(0, reason.find(": "));
        // An HTTP status means that the server was reached and answered, so this is kept apart
        // from a failed connection.
        if (StartsWith(reason, "HTTP ")) {
            return {kExitSessionFailed, "server",
                    "the voice server at " + server + " refused the session (" + reason + ")"};
        }
        return {kExitSessionFailed, "connection",
                "cannot reach the voice server at " + server + " (" + reason + ")"};
    }
    if (message == "Timeout reached") {
        return {kExitSessionFailed, "timeout",
                "the voice server at " + server + " did not answer within " +
                    std::to_string(static_cast<int>(Corvane::timeout)) + " s"};
    }
    return {kExitSessionFailed, "session", "the voice session failed: " + message};
}

std::vector<std::string> SplitAtSpaces(const std::string& key) {
    std::vector<std::string> parts;
    std::istringstream in(key);
    // The stream skips runs of spaces, so an empty or blank key gives no parts rather than an
    // empty one.
    for (std::string part; in >> part;)
        parts.push_back(part);
    return parts;
}

std::string Ipa(const std::string& token) {
    // A token without an IPA form gives an empty string. The JSON report writes it as it is, while
    // the text report shows the token instead.
    return MERAK::LQ::PhonemeConverter::Instance()
        .Arp2Ipa(MERAK::LQ::PhonemeConverter::StripArp(token))
        .value_or(std::string());
}

// Scores travel as floats; printed through a double they would show float noise (0.93 as 0.930000007).
double Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    // Read back into a number so that the JSON holds 0.93 and not the string "0.93".
    return std::strtod(text, nullptr);
}

ordered_json Alerts(const std::vector<bool>& alerts) {
    ordered_json list = ordered_json::array();
    // Elements of a vector<bool> are proxy objects; copying each into a bool makes the list hold
    // JSON booleans.
    for (bool alert : alerts)
        list.push_back(alert);
    return list;
}

// The words of the prompt that the lexicon does not know.
std::vector<std::string> UnknownWords(const std::string& text) {
    std::vector<std::string> unknown;
    // The prompt is split twice, once into the keys the lexicon is asked for and once into the
    // words shown to the person. Both lists must line up, since a key's index picks its word. A
    // word that occurs twice is named twice.
    std::vector<std::string> keys = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, true);
    std::vector<std::string> words = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, false);
    const MERAK::LQ::Lexicon& lexicon = MERAK::LQ::Lexicon::Instance();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!lexicon.Verify(std::string_view(keys[i]))) unknown.push_back(words[i]);
    return unknown;
}

std::unique_ptr<engine::audio::CaptureBackend> MakeBackend(const PractiseArgs& args, std::string& error) {
    // The live microphone leaves error empty, as there are no samples to check yet.
    if (args.mic) return std::make_unique<engine::audio::SdlCapture>();
    std::vector<float> samples;
    if (args.say) {
        samples = engine::SpeechSynthesizer::Instance().Speak(args.text).samples;
    } else {
        samples = engine::ReadAudioFile(args.wav).samples;
    }
    // A backend is returned even then, so the caller must look at error before it uses the result.
    // Failures to read or speak come as exceptions, which the caller catches.
    if (samples.empty()) error = "the recording holds no audio";
    return std::make_unique<engine::audio::FileFeeder>(std::move(samples));
}

// Without --verbose the log's errors stay off the terminal: the run says itself, once, what went
// wrong. Warnings (a mistyped --env key, say) still show; the errors logged meanwhile are kept for a
// start-up that fails.
class QuietLog {
public:
    explicit QuietLog(bool verbose) {
        // With verbose no receiver is added: handle_ stays 0 and Errors() returns an empty string,
        // the errors having gone to the terminal already.
        if (verbose) return;
        engine::SetStderrThreshold(std::nullopt);
        // The receiver holds a pointer to this object. That is why the class cannot be copied and
        // why the receiver has to be removed before the object goes away.
        handle_ = engine::AddLogReceiver([this](engine::LogType type, const std::string& line) {
            if (type == engine::LogType::Warning) std::fprintf(stderr, "%s\n", line.c_str());
            if (type != engine::LogType::Log && type != engine::LogType::Warning) errors_.push_back(line);
        });
    }
    ~QuietLog() { Stop(); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

    // The errors logged so far, joined by "; ".
    std::string Errors() {
        // The receiver is removed before errors_ is read, so the list cannot grow during the loop.
        // Later errors are not collected, and later warnings are no longer printed by it.
        Stop();
        std::string joined;
        for (const std::string& error : errors_)
            joined += (joined.empty() ? "" : "; ") + error;
        return joined;
    }

private:
    void Stop() {
        // 0 stands for no receiver, which lets Errors() and then the destructor both call this.
        if (handle_ != 0) engine::RemoveLogReceiver(handle_);
        handle_ = 0;
    }
    int handle_ = 0;
    std::vector<std::string> errors_;
};

// The refusals of a prompt before anything is recorded.
std::optional<Failure> CheckPrompt(const std::string& text) {
    std::vector<std::string> keys = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, true);
    // all_of is also true for an empty list, so an empty text is refused here as well as one whose
    // keys are all empty.
    if (std::all_of(keys.begin(), keys.end(), [](const std::string& key) { return key.empty(); }))
        return Failure{kExitFailed, "no_words", "the text has no words"};
    std::vector<std::string> unknown = UnknownWords(text);
    if (unknown.empty()) return std::nullopt;
    std::string named;
    for (const std::string& word : unknown)
        named += (named.empty() ? "" : ", ") + word;
    return Failure{kExitFailed, "unknown_words", "not in the dictionary: " + named};
}

int RunPractise(const CommonOptions& common, const PractiseArgs& args) {
    // Created first, so that it covers the log lines of the option handling and start-up, and
    // destroyed last, after the app.
    QuietLog quiet(common.verbose);
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    // A file is replayed as fast as frames run; a live microphone needs real time.
    options.pacedFrames = args.mic;
    // Named before start-up, so that no embedded server starts for nothing.
    if (!args.voiceServer.empty()) options.env.emplace_back("voiceServer", args.voiceServer);

    std::string error;
    std::unique_ptr<engine::audio::CaptureBackend> backend;
    // The audio is read or synthesised before start-up, so an unreadable file ends the run before
    // the app is started.
    try {
        backend = MakeBackend(args, error);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    if (!error.empty()) return Report(args, {kExitFailed, "audio", error});
    // Taken before the backend moves into the microphone, which owns it from then on. The pointer
    // is null for a live microphone, and that is what chooses between the two recording loops
    // below.
    auto* feeder = dynamic_cast<engine::audio::FileFeeder*>(backend.get());
    engine::audio::Microphone::Instance().SetBackend(std::move(backend));

    MERAK::LQ::HeadlessApp app(options);
    if (!app.Start()) return Report(args, {kExitFailed, "start_up", "start-up failed: " + quiet.Errors()});
    if (MERAK::SRQ::VoiceRecognition::Corvane::BaseUrl().empty()) {
        return Report(args, {kExitFailed, "no_voice_server",
                             "no voice server (set env.voiceServer or give --voice-server URL)"});
    }
    if (std::optional<Failure> refused = CheckPrompt(args.text)) return Report(args, *refused);

    // The microphone starts with the audio services at start-up, from the backend set above.
    if (!MERAK::LQ::MicrophoneData::Instance().dataScript().mainRecordingClip()) {
        return Report(args, {kExitFailed, "microphone",
                             "cannot record: " + engine::audio::Microphone::Instance().LastError()});
    }

    auto job = MERAK::LQ::RecognitionJob::Create(args.text);
    job->StartRecording();
    if (feeder) {
        // Each loop that runs frames also watches Quitted(), so that an interrupted run ends
        // instead of waiting for a recording or an answer that will not come.
        while (!feeder->Finished() && !app.Quitted())
            app.RunFrames(1);
        app.RunFrames(kFramesAfterFeed);
    } else {
        std::cerr << "Recording: speak now, then press Enter.\n";
        std::atomic<bool> enter{false};
        // getline blocks, so it waits on a thread of its own while this one keeps running frames
        // to record. The end of standard input also makes getline return, so a closed input stops
        // the recording as Enter does.
        std::thread waiter([&enter] {
            std::string line;
            std::getline(std::cin, line);
            enter = true;
        });
        while (!enter && !app.Quitted())
            app.RunFrames(1);
        // The thread writes to enter, a local variable, and destroying a thread that was not
        // joined would terminate the program.
        waiter.join();
    }
    job->StopRecording();
    // The session ends by itself: a result, an error or the time-out after Corvane::timeout seconds.
    while (!job->Done && !app.Quitted()) {
        app.RunFrames(1);
        // While a request is under way this sleeps until the network stirs or the short wait is
        // over; unpaced frames would otherwise keep the processor busy.
        if (app.Loop().Http().InFlight() > 0) app.Loop().Http().WaitForActivity(0.05);
    }
    // The loop ends on Done or on a quit, so a job that is not done was interrupted. A judgement
    // that arrives in the same frame as the quit still counts.
    if (!job->Done) return Report(args, {kExitFailed, "interrupted", "interrupted"});
    // Checked before Result is touched, because the lines below dereference it.
    if (job->Error) return Report(args, SessionFailure(job->ErrorMessage));
    // Silence, noise or a recording too short to hold a word: nothing to rate or to learn from.
    if (job->Result->unrecognized) return Report(args, {kExitSessionFailed, "no_speech", "no speech heard"});
    // Reached only with recognised speech, so failed and silent attempts leave no results behind.
    job->Result->CommitResults();
    // A lesson phrase practised here counts as used, as it would in a lesson.
    if (auto lesson = MERAK::LQ::Content::History::LessonOfText(args.text))
        MERAK::LQ::Content::Brain::UsedLine(*lesson);
    if (args.json) {
        std::cout << PractiseReportJson(args.text, *job->Result).dump(2) << "\n";
    } else {
        // Colours are used only when standard output is a terminal, which keeps escape codes out
        // of pipes and files.
        std::cout << PractiseReportText(args.text, *job->Result, isatty(STDOUT_FILENO) != 0);
    }
    app.Quit();
    return kExitOk;
}

// Where an ordered word is in the report: the index of its displayed word and its own key.
std::optional<std::pair<std::size_t, std::string>> OrderedWordPlace(const RecordingResult& result,
                                                                    std::size_t ordered) {
    // Ordered words number the subwords of all words in one run. With 1, 2 and 1 subwords, ordered
    // word 2 passes word 0 (first becomes 1), then 2 < 1 + 2 holds, so it is part 1 of word 1. A
    // number past the last subword gives nothing.
    std::size_t first = 0;
    for (std::size_t word = 0; word < result.words.size(); ++word) {
        const std::size_t parts = result.words[word]->subWords.size();
        if (ordered < first + parts) {
            std::vector<std::string> keys = SplitAtSpaces(word < result.key.size() ? result.key[word] : "");
            const std::size_t part = ordered - first;
            // When the key has fewer parts than the word has subwords, the index is still
            // returned, with an empty key.
            return std::make_pair(word, part < keys.size() ? keys[part] : std::string());
        }
        first += parts;
    }
    return std::nullopt;
}

const char* RatingColour(float rating) {
    // A full rating is green, a partial one yellow, and the rest, zero included, red.
    if (rating >= 1.0f) return "\x1b[32m";
    if (rating > 0.0f) return "\x1b[33m";
    return "\x1b[31m";
}

} // namespace

ordered_json PractiseReportJson(const std::string& text, const RecordingResult& result) {
    std::vector<std::string> words = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, false);
    // Read below by word index without a check, so it must hold a rating for each entry of
    // result.words. Prompt words and keys are checked instead and become empty strings when they
    // are missing.
    std::vector<float> ratings = result.WordRatings();
    ordered_json report;
    report["text"] = text;
    report["transcript"] = result.transcript;
    report["unrecognized"] = result.unrecognized;
    report["pass"] = result.Pass();
    report["percent"] = result.Percent();
    report["correctness"] = Number(result.Correctness());
    ordered_json wordList = ordered_json::array();
    for (std::size_t i = 0; i < result.words.size(); ++i) {
        const auto& word = *result.words[i];
        ordered_json entry;
        entry["word"] = i < words.size() ? words[i] : std::string();
        entry["key"] = i < result.key.size() ? result.key[i] : std::string();
        entry["rating"] = Number(ratings[i]);
        entry["accents"] = word.accents;
        // A word's key holds one part per subword, separated by spaces: part k names subword k.
        std::vector<std::string> parts = SplitAtSpaces(entry["key"].get<std::string>());
        // The overload with an index rates the subwords of one word. If it has no answer the list
        // is empty, and each subword below gets 0.
        std::vector<float> subRatings =
            result.WordRatings(static_cast<int>(i)).value_or(std::vector<float>{});
        ordered_json subwords = ordered_json::array();
        for (std::size_t k = 0; k < word.subWords.size(); ++k) {
            ordered_json sub;
            sub["key"] = k < parts.size() ? parts[k] : std::string();
            sub["rating"] = Number(k < subRatings.size() ? subRatings[k] : 0.0f);
            ordered_json phonemes = ordered_json::array();
            for (const auto& phoneme : word.subWords[k]->predictedPhonemes) {
                ordered_json candidates = ordered_json::array();
                // A phoneme without candidates gives an empty array, so the field is present in
                // each entry.
                for (const auto& candidate : phoneme.candidates.value_or(std::vector<MERAK::LQ::Candidate>{}))
                    candidates.push_back({{"token", candidate.token}, {"score", candidate.score}});
                phonemes.push_back({{"token", phoneme.token},
                                    {"ipa", Ipa(phoneme.token)},
                                    {"score", Number(phoneme.score)},
                                    {"start_ms", phoneme.time_start},
                                    {"end_ms", phoneme.time_end},
                                    {"fail", phoneme.fail},
                                    {"candidates", candidates}});
            }
            sub["phonemes"] = phonemes;
            subwords.push_back(sub);
        }
        entry["subwords"] = subwords;
        wordList.push_back(entry);
    }
    report["words"] = wordList;
    ordered_json noise = ordered_json::array();
    // Slots without noise stay in the list as empty arrays, which keeps each slot's position
    // meaningful.
    for (const auto& slot : result.noise) {
        ordered_json tokens = ordered_json::array();
        for (const auto& token : *slot)
            tokens.push_back(
                {{"token", token.token}, {"start_ms", token.time_start}, {"end_ms", token.time_end}});
        noise.push_back(tokens);
    }
    report["noise"] = noise;
    report["alerts"] = {{"noise", Alerts(result.GetNoiseAlerts())},
                        {"pause", Alerts(result.GetPauseAlerts())},
                        {"broken", Alerts(result.GetBrokenWordAlerts())},
                        {"slow", Alerts(result.GetSlowSpeechAlerts())},
                        {"accent", Alerts(result.GetAccentAlerts())}};
    ordered_json accents = ordered_json::array();
    for (std::size_t k = 0; k < result.accents.size(); ++k) {
        const auto& perWord = result.accents[k];
        ordered_json list = ordered_json::array();
        for (const auto& found : perWord) {
            list.push_back({{"id", found.id},
                            {"result", MERAK::Common::Model::EnumInfoOf<MERAK::LQ::AccentResultType>().TextOf(
                                           static_cast<std::int32_t>(found.resultType))},
                            {"correct_score", Number(found.correctScore)},
                            {"accented_score", Number(found.accentedScore)}});
        }
        ordered_json entry;
        // accentWords runs parallel to accents and holds ordered word numbers. An entry without a
        // place keeps its results but has no "word" or "key".
        if (k < result.accentWords.size()) {
            if (auto place = OrderedWordPlace(result, result.accentWords[k])) {
                // This is an index into the "words" array of the report, not the word's text.
                entry["word"] = place->first;
                entry["key"] = place->second;
            }
        }
        entry["results"] = list;
        accents.push_back(entry);
    }
    // One entry per judged word, which skipped words do not have: each names its word.
    report["accent_results"] = accents;
    return report;
}

std::string PractiseReportText(const std::string& text, const RecordingResult& result, bool colour) {
    std::vector<std::string> words = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, false);
    std::vector<float> ratings = result.WordRatings();
    std::ostringstream out;
    if (result.unrecognized)
        out << "Not recognised: the recording was too short or the server heard no words.\n";
    for (std::size_t i = 0; i < result.words.size(); ++i) {
        std::string word = i < words.size() ? words[i] : std::string();
        // Reset after each word, so the colour does not run into the space or the next word.
        if (colour) word = RatingColour(ratings[i]) + word + "\x1b[0m";
        out << (i ? " " : "") << word;
    }
    out << "\n\n";
    const auto noise = result.GetNoiseAlerts(), pauses = result.GetPauseAlerts(),
               broken = result.GetBrokenWordAlerts(), slow = result.GetSlowSpeechAlerts(),
               accent = result.GetAccentAlerts();
    for (std::size_t i = 0; i < result.words.size(); ++i) {
        const auto& word = *result.words[i];
        out << "  " << (i < words.size() ? words[i] : std::string()) << "  rating " << ratings[i] << "\n";
        for (const auto& sub : word.subWords) {
            out << "   ";
            for (const auto& phoneme : sub->predictedPhonemes) {
                std::string ipa = Ipa(phoneme.token);
                // Scores are shown as rounded percentages, 0.876 as 88, and an exclamation mark
                // follows a phoneme that failed.
                out << " /" << (ipa.empty() ? phoneme.token : ipa) << "/ " << std::lround(phoneme.score * 100)
                    << (phoneme.fail ? "!" : "");
            }
            out << "\n";
        }
        std::vector<std::string> notes;
        // The alert lists may be shorter than the word list; a word beyond the end of one simply
        // has no such alert.
        if (i < noise.size() && noise[i]) notes.push_back("noise before");
        if (i < pauses.size() && pauses[i]) notes.push_back("pause before");
        if (i < broken.size() && broken[i]) notes.push_back("broken word");
        if (i < slow.size() && slow[i]) notes.push_back("slow speech");
        if (i < accent.size() && accent[i]) {
            std::string ids;
            for (const std::string& id : word.accents)
                ids += (ids.empty() ? "" : ", ") + id;
            notes.push_back("accent: " + ids);
        }
        for (const std::string& note : notes)
            out << "    alert: " << note << "\n";
    }
    // Entry i of the noise alerts is the gap before word i, and the last entry is read as the gap
    // after the final word: for three words that is noise[3].
    if (!noise.empty() && noise.back()) out << "  alert: noise after the last word\n";
    out << "\n"
        << (result.Pass() ? "Pass" : "Try again") << "  " << result.Percent() << "%  correctness "
        << result.Correctness() << "\n";
    return out.str();
}

void AddPractiseCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto args = std::make_shared<PractiseArgs>();
    CLI::App* practise =
        app.add_subcommand("practise", "speak one prompt and have it judged by the voice server");
    practise->add_option("TEXT", args->text, "the prompt to say")->required();
    practise->add_option("--wav", args->wav, "replay this audio file as the microphone");
    practise->add_flag("--say", args->say, "speak the prompt with the synthesiser as the microphone");
    practise->add_flag("--mic", args->mic, "record from the default microphone until Enter");
    practise->add_option("--voice-server", args->voiceServer, "base URL of the voice server");
    practise->add_flag("--json", args->json, "print the judgement as JSON");
    practise->callback([&common, &exit_code, args] {
        // The three conditions add up as 0 or 1 each: --wav with --say gives 2 and no source gives
        // 0, and both are refused. The error is thrown outside the try block so that it reaches
        // the parser as a usage error and is not reported as a failed run.
        if (!args->wav.empty() + args->say + args->mic != 1)
            throw CLI::ValidationError("practise", "choose exactly one of --wav FILE, --say and --mic");
        try {
            exit_code = RunPractise(common, *args);
        } catch (const std::exception& failure) {
            // Goes through Report so that an exception, too, becomes an error object under --json.
            exit_code = Report(*args, {kExitFailed, "failure", failure.what()});
        }
    });
}

} // namespace tavimo::cli
