#include "cli/practise_command.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/app_options.h"
#include "content/brain.h"
#include "content/history.h"
#include "engine/audio/file_feeder.h"
#include "engine/audio/microphone.h"
#include "engine/audio/sdl_capture.h"
#include "engine/audio_file.h"
#include "engine/log.h"
#include "engine/speech_synthesizer.h"
#include "model/globals.h"
#include "voice/corvane.h"
#include "voice/lexicon.h"
#include "voice/microphone_data.h"
#include "voice/phoneme_converter.h"
#include "voice/recognition_job.h"

namespace tavimo::cli {
namespace {

using MERAK::LQ::RecordingResult;
using nlohmann::ordered_json;

struct PractiseArgs {
    std::string text;
    std::string wav;
    bool say = false;
    bool mic = false;
    std::string voiceServer;
    bool json = false;
};

// A failed session, as opposed to a refused request.
constexpr int kSessionFailed = 2;
constexpr int kNoSpeechHeard = 2;
// After the last sample of a file the ring is read once more, so the partial chunk is complete.
constexpr long kFramesAfterFeed = 2;

std::vector<std::string> SplitAtSpaces(const std::string& key) {
    std::vector<std::string> parts;
    std::istringstream in(key);
    for (std::string part; in >> part;) parts.push_back(part);
    return parts;
}

std::string Ipa(const std::string& token) {
    return MERAK::LQ::PhonemeConverter::Instance()
        .Arp2Ipa(MERAK::LQ::PhonemeConverter::StripArp(token))
        .value_or(std::string());
}

// Scores travel as floats; printed through a double they would show float noise (0.93 as 0.930000007).
double Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

ordered_json Alerts(const std::vector<bool>& alerts) {
    ordered_json list = ordered_json::array();
    for (bool alert : alerts) list.push_back(alert);
    return list;
}

// The words of the prompt that the lexicon does not know.
std::vector<std::string> UnknownWords(const std::string& text) {
    std::vector<std::string> unknown;
    std::vector<std::string> keys = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, true);
    std::vector<std::string> words = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, false);
    const MERAK::LQ::Lexicon& lexicon = MERAK::LQ::Lexicon::Instance();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!lexicon.Verify(std::string_view(keys[i]))) unknown.push_back(words[i]);
    return unknown;
}

std::unique_ptr<engine::audio::CaptureBackend> MakeBackend(const PractiseArgs& args, std::string& error) {
    if (args.mic) return std::make_unique<engine::audio::SdlCapture>();
    std::vector<float> samples;
    if (args.say) {
        samples = engine::SpeechSynthesizer::Instance().Speak(args.text).samples;
    } else {
        samples = engine::ReadAudioFile(args.wav).samples;
    }
    if (samples.empty()) error = "the recording holds no audio";
    return std::make_unique<engine::audio::FileFeeder>(std::move(samples));
}

int RunPractise(const CommonOptions& common, const PractiseArgs& args) {
    if (int sources = !args.wav.empty() + args.say + args.mic; sources != 1) {
        std::cerr << "practise: choose exactly one of --wav FILE, --say and --mic\n";
        return 1;
    }
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    // A file is replayed as fast as frames run; a live microphone needs real time.
    options.pacedFrames = args.mic;

    std::string error;
    std::unique_ptr<engine::audio::CaptureBackend> backend = MakeBackend(args, error);
    if (!error.empty()) {
        std::cerr << "practise: " << error << "\n";
        return 1;
    }
    auto* feeder = dynamic_cast<engine::audio::FileFeeder*>(backend.get());
    engine::audio::Microphone::Instance().SetBackend(std::move(backend));

    MERAK::LQ::HeadlessApp app(options);
    if (!app.Start()) {
        std::cerr << "practise: start-up failed (see the errors above)\n";
        return 1;
    }
    auto& globals = MERAK::Common::Model::Globals::Instance();
    if (!args.voiceServer.empty()) {
        globals.Set("runtime.corvane.override.url", args.voiceServer);
        globals.Set("runtime.corvane.override", true);
    }
    if (MERAK::SRQ::VoiceRecognition::Corvane::BaseUrl().empty()) {
        std::cerr << "practise: no voice server (set env.voiceServer or give --voice-server URL)\n";
        return 1;
    }
    std::vector<std::string> unknown = UnknownWords(args.text);
    if (MERAK::SRQ::VoiceRecognition::Corvane::GetKey(args.text, true).empty()) {
        std::cerr << "practise: the text has no words\n";
        return 1;
    }
    if (!unknown.empty()) {
        std::string named;
        for (const std::string& word : unknown) named += (named.empty() ? "" : ", ") + word;
        std::cerr << "practise: not in the dictionary: " << named << "\n";
        return 1;
    }

    // The capture component starts the microphone when first used; a backend set after that starts here.
    MERAK::LQ::MicrophoneData& microphone = MERAK::LQ::MicrophoneData::Instance();
    if (!microphone.dataScript().mainRecordingClip() && !engine::audio::Microphone::Instance().Start()) {
        std::cerr << "practise: the microphone did not start (see the errors above)\n";
        return 1;
    }

    auto job = MERAK::LQ::RecognitionJob::Create(args.text);
    job->StartRecording();
    if (feeder) {
        while (!feeder->Finished() && !app.Quitted()) app.RunFrames(1);
        app.RunFrames(kFramesAfterFeed);
    } else {
        std::cerr << "Recording: speak now, then press Enter.\n";
        std::atomic<bool> enter{false};
        std::thread waiter([&enter] {
            std::string line;
            std::getline(std::cin, line);
            enter = true;
        });
        while (!enter && !app.Quitted()) app.RunFrames(1);
        waiter.join();
    }
    job->StopRecording();
    // The session ends by itself: a result, an error or the time-out after Corvane::timeout seconds.
    while (!job->Done && !app.Quitted()) {
        app.RunFrames(1);
        if (app.Loop().Http().InFlight() > 0) app.Loop().Http().WaitForActivity(0.05);
    }
    int status = 0;
    if (!job->Done) {
        std::cerr << "practise: interrupted\n";
        status = 1;
    } else if (job->Error) {
        std::cerr << "practise: " << job->ErrorMessage << "\n";
        status = kSessionFailed;
    } else if (job->Result->unrecognized) {
        // Silence, noise or a recording too short to hold a word: nothing to rate or to learn from.
        std::cerr << "practise: no speech heard\n";
        status = kNoSpeechHeard;
    } else {
        job->Result->CommitResults();
        // A lesson phrase practised here counts as used, as it would in a lesson.
        if (auto lesson = MERAK::LQ::Content::History::LessonOfText(args.text))
            MERAK::LQ::Content::Brain::UsedLine(*lesson);
        if (args.json) {
            std::cout << PractiseReportJson(args.text, *job->Result).dump(2) << "\n";
        } else {
            std::cout << PractiseReportText(args.text, *job->Result, isatty(STDOUT_FILENO) != 0);
        }
    }
    app.Quit();
    return status;
}

const char* RatingColour(float rating) {
    if (rating >= 1.0f) return "\x1b[32m";
    if (rating > 0.0f) return "\x1b[33m";
    return "\x1b[31m";
}

}  // namespace

ordered_json PractiseReportJson(const std::string& text, const RecordingResult& result) {
    std::vector<std::string> words = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, false);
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
        std::vector<std::string> parts = SplitAtSpaces(entry["key"].get<std::string>());
        std::vector<float> subRatings = result.WordRatings(static_cast<int>(i)).value_or(std::vector<float>{});
        ordered_json subwords = ordered_json::array();
        for (std::size_t k = 0; k < word.subWords.size(); ++k) {
            ordered_json sub;
            sub["key"] = k < parts.size() ? parts[k] : std::string();
            sub["rating"] = Number(k < subRatings.size() ? subRatings[k] : 0.0f);
            ordered_json phonemes = ordered_json::array();
            for (const auto& phoneme : word.subWords[k]->predictedPhonemes) {
                ordered_json candidates = ordered_json::array();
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
    for (const auto& slot : result.noise) {
        ordered_json tokens = ordered_json::array();
        for (const auto& token : *slot)
            tokens.push_back({{"token", token.token}, {"start_ms", token.time_start}, {"end_ms", token.time_end}});
        noise.push_back(tokens);
    }
    report["noise"] = noise;
    report["alerts"] = {{"noise", Alerts(result.GetNoiseAlerts())},
                        {"pause", Alerts(result.GetPauseAlerts())},
                        {"broken", Alerts(result.GetBrokenWordAlerts())},
                        {"slow", Alerts(result.GetSlowSpeechAlerts())},
                        {"accent", Alerts(result.GetAccentAlerts())}};
    ordered_json accents = ordered_json::array();
    for (const auto& perWord : result.accents) {
        ordered_json list = ordered_json::array();
        for (const auto& found : perWord) {
            list.push_back({{"id", found.id},
                            {"result", MERAK::Common::Model::EnumInfoOf<MERAK::LQ::AccentResultType>().TextOf(
                                           static_cast<std::int32_t>(found.resultType))},
                            {"correct_score", Number(found.correctScore)},
                            {"accented_score", Number(found.accentedScore)}});
        }
        accents.push_back(list);
    }
    report["accent_results"] = accents;
    return report;
}

std::string PractiseReportText(const std::string& text, const RecordingResult& result, bool colour) {
    std::vector<std::string> words = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, false);
    std::vector<float> ratings = result.WordRatings();
    std::ostringstream out;
    if (result.unrecognized) out << "Not recognised: the recording was too short or the server heard no words.\n";
    for (std::size_t i = 0; i < result.words.size(); ++i) {
        std::string word = i < words.size() ? words[i] : std::string();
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
                out << " /" << (ipa.empty() ? phoneme.token : ipa) << "/ " << std::lround(phoneme.score * 100)
                    << (phoneme.fail ? "!" : "");
            }
            out << "\n";
        }
        std::vector<std::string> notes;
        if (i < noise.size() && noise[i]) notes.push_back("noise before");
        if (i < pauses.size() && pauses[i]) notes.push_back("pause before");
        if (i < broken.size() && broken[i]) notes.push_back("broken word");
        if (i < slow.size() && slow[i]) notes.push_back("slow speech");
        if (i < accent.size() && accent[i]) {
            std::string ids;
            for (const std::string& id : word.accents) ids += (ids.empty() ? "" : ", ") + id;
            notes.push_back("accent: " + ids);
        }
        for (const std::string& note : notes) out << "    alert: " << note << "\n";
    }
    if (!noise.empty() && noise.back()) out << "  alert: noise after the last word\n";
    out << "\n" << (result.Pass() ? "Pass" : "Try again") << "  " << result.Percent() << "%  correctness "
        << result.Correctness() << "\n";
    return out.str();
}

void AddPractiseCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto args = std::make_shared<PractiseArgs>();
    CLI::App* practise = app.add_subcommand("practise", "speak one prompt and have it judged by the voice server");
    practise->add_option("TEXT", args->text, "the prompt to say")->required();
    practise->add_option("--wav", args->wav, "replay this audio file as the microphone");
    practise->add_flag("--say", args->say, "speak the prompt with the synthesiser as the microphone");
    practise->add_flag("--mic", args->mic, "record from the default microphone until Enter");
    practise->add_option("--voice-server", args->voiceServer, "base URL of the voice server");
    practise->add_flag("--json", args->json, "print the judgement as JSON");
    practise->callback([&common, &exit_code, args] {
        try {
            exit_code = RunPractise(common, *args);
        } catch (const std::exception& failure) {
            std::cerr << "practise: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

}  // namespace tavimo::cli
