/*
 * Measures how well the voice server scores, using a folder of transcribed recordings, synthesised
 * lesson phrases and accent minimal pairs. RunVoiceEval gathers the audio, builds the server's
 * options from the command line, starts a server in this process and sends the material to its
 * URL. JudgeAsTheApp turns the replies into judgements by the app's own rules. The figures are
 * printed as a table or JSON; missing a goal does not change the exit status, which is 1 only
 * after an exception.
 */
#include "cli/voice_eval_command.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/accent_pair_evaluation.h"
#include "cli/adaptation_options.h"
#include "cli/catalogue_words.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/safe_file.h"
#include "engine/speech_synthesizer.h"
#include "server/voice_evaluation.h"
#include "voice/lexicon.h"
#include "voice/message.h"
#include "voice/recording_result.h"

namespace tavimo::cli {
namespace {

// The initial values double as the command's defaults: the options are bound to these fields, and
// capture_default_str copies what they hold at that moment into the help text.
struct VoiceEvalArguments {
    std::string folder;
    bool json = false;
    int jobs = 4;
    int lessons = 40;
    std::size_t recordings = 0; // 0: all
    std::size_t pairs = 0;      // word groups of the catalogue; 0: all
    bool no_pairs = false;
    bool pair_failures = false;
    PairSynthesis synthesis{{"en-GB-x-rp", "en-029", "en-US-nyc"}, {140, 180}};
    server::ScoringSettings scoring;
    std::string offsets;       // a competitor offsets file instead of the shipped one
    std::string accent_frames; // an accent frame classifier instead of the shipped one
    std::string calibration;   // a score calibration file that scores phones; candidates stay the settings'
    std::string frame_classifier; // whose frame evidence the calibration weighs
    bool settings_alone = false;  // neither a calibration file nor the shipped one
};

// Lesson texts spread evenly over the lessons sheet (column "text"), as word keys.
std::vector<server::EvaluationRecording> SynthesisedLessons(int count, const MERAK::LQ::Lexicon& lexicon) {
    std::vector<server::EvaluationRecording> phrases;
    const auto sheet = engine::Resources::Instance().LoadText("Generated/lessons");
    // A missing sheet is no error here; the evaluation then simply runs without synthesised
    // phrases, as it does with a count of 0.
    if (!sheet || count <= 0) return phrases;
    std::vector<std::string> texts;
    std::size_t start = 0;
    int line = 0;
    // Reads line by line and does not need a newline after the last row.
    while (start < sheet->size()) {
        std::size_t end = sheet->find('\n', start);
        if (end == std::string::npos) end = sheet->size();
        const std::string row = sheet->substr(start, end - start);
        start = end + 1;
        if (line++ < 2) continue; // column names and types
        // The text is taken from the second column by position, not by its heading, so moving the
        // column in the sheet would break this. A row without a tab is passed over.
        const std::size_t tab = row.find('\t');
        if (tab == std::string::npos) continue;
        const std::size_t next = row.find('\t', tab + 1);
        // In a row "7", tab, "Hello there", tab, "x", the tabs are at 1 and 13, so 13 - 1 - 1 = 11
        // characters are taken. Without a second tab the rest of the row is the text.
        texts.push_back(row.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1));
    }
    // With 100 texts and a count of 30 the step is 3, and indexes 0, 3, 6 up to 87 are used. With
    // fewer texts than the count the division gives 0, so the step is raised to 1 to keep the loop
    // moving.
    const std::size_t step = std::max<std::size_t>(1, texts.size() / static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < texts.size() && phrases.size() < static_cast<std::size_t>(count); i += step) {
        auto keys = server::SimpleKeys(texts[i], lexicon);
        // A text that yields no keys is passed over without a replacement nearby, so the result
        // can hold fewer phrases than asked for.
        if (keys.empty()) continue;
        // The number in the name is the index among the collected texts, not the line of the
        // sheet.
        phrases.push_back({"lesson-" + std::to_string(i), keys,
                           engine::SpeechSynthesizer::Instance().Speak(texts[i]).samples});
    }
    return phrases;
}

// The app's own judgement of a reply: the recording result the drivers build, post-processing
// included, with its percentage, word ratings and phoneme fail flags.
server::Judgement JudgeAsTheApp(const std::string& reply, const std::vector<std::string>& keys,
                                std::size_t samples) {
    using MERAK::LQ::RecordingResult;
    // A reply that cannot be parsed is judged as an empty message instead of being dropped, so it
    // still counts in the figures.
    const auto message = MERAK::SRQ::VoiceRecognition::ParseMessage(reply);
    // The first argument flags a recording under the app's minimum length, which is why the sample
    // count has to be passed along with the reply.
    const auto result = RecordingResult::GetResult(samples < RecordingResult::kMinimumSamples,
                                                   message.value_or(MERAK::SRQ::VoiceRecognition::Message{}),
                                                   server::JoinKeys(keys), true);
    server::Judgement judgement;
    judgement.percent = result->Percent();
    for (float rating : result->WordRatings())
        judgement.word_ratings.push_back(rating);
    // Counts phonemes over all words of the result; passing divided by phonemes gives the share
    // that was not flagged as failed.
    for (const auto& word : result->words) {
        for (const auto& phoneme : word->GetAllPhonemes()) {
            ++judgement.phonemes;
            if (!phoneme.fail) ++judgement.passing;
        }
    }
    return judgement;
}

// The rows for each kind of change come first and the total last. The column widths in the heading
// and in the row lambda must stay equal, or the table no longer lines up.
void PrintPairs(const PairFigures& figures) {
    std::printf("\nminimal pairs: %zu word groups (%zu skipped), %zu pairs\n", figures.groups,
                figures.skipped, figures.all.pairs);
    std::printf("%-12s %8s %10s %16s %17s\n", "change", "pairs", "told apart", "correct flagged",
                "accented flagged");
    auto line = [](const char* name, const PairCounts& counts) {
        std::printf("%-12s %8zu %10.3f %16.3f %17.3f\n", name, counts.pairs, counts.ApartShare(),
                    counts.CorrectFlaggedShare(), counts.AccentedFlaggedShare());
    };
    // The position in by_kind is the index into kChangeKindNames, so the two must keep the same
    // order and length.
    for (std::size_t k = 0; k < figures.by_kind.size(); ++k)
        line(kChangeKindNames[k], figures.by_kind[k]);
    line("all", figures.all);
}

// The last word on each line tells which side went wrong: either the correct reading was flagged,
// or it was not and the accented one went unnoticed.
void PrintPairFailures(const PairFigures& figures) {
    std::printf("\npairs not told apart (accent, word, change, voice, rate, which word failed)\n");
    for (const PairFailure& failure : figures.failures) {
        std::printf("%s %s %s %s %d %s\n", failure.accent.c_str(), failure.word.c_str(),
                    kChangeKindNames[static_cast<std::size_t>(failure.kind)], failure.voice.c_str(),
                    failure.words_per_minute,
                    failure.correct_flagged ? "correct-flagged" : "accented-missed");
    }
}

// Each kind of change becomes a key beside groups, skipped and all, so a kind must not take one of
// those names. The ordered type keeps the keys in the order of insertion.
nlohmann::ordered_json PairsJson(const PairFigures& figures) {
    auto counts = [](const PairCounts& c) {
        return nlohmann::ordered_json{{"pairs", c.pairs},
                                      {"apart_share", c.ApartShare()},
                                      {"correct_flagged_share", c.CorrectFlaggedShare()},
                                      {"accented_flagged_share", c.AccentedFlaggedShare()}};
    };
    nlohmann::ordered_json json = {{"groups", figures.groups}, {"skipped", figures.skipped}};
    json["all"] = counts(figures.all);
    for (std::size_t k = 0; k < figures.by_kind.size(); ++k)
        json[kChangeKindNames[k]] = counts(figures.by_kind[k]);
    return json;
}

int RunVoiceEval(const VoiceEvalArguments& arguments, const CommonOptions& common) {
    // Set before anything else because the lessons sheet is later loaded relative to this root.
    engine::Resources::Instance().SetRoot(engine::ResolveAssetsFolder(common.assets));
    try {
        InstallAccentCatalogue();
        const MERAK::LQ::Lexicon& lexicon = MERAK::LQ::Lexicon::Instance();
        std::size_t skipped = 0;
        auto recordings = server::LoadEvaluationFolder(arguments.folder, lexicon, skipped);
        // A limit at or above the number of recordings leaves the set as it is.
        if (arguments.recordings != 0 && recordings.size() > arguments.recordings) {
            // A subset spread over the folder, so that every speaker keeps a share.
            std::vector<server::EvaluationRecording> subset;
            // Ten recordings with a limit of 4 give a step of 2.5 and the indexes 0, 2, 5 and 7.
            // The step is above 1 here, so no index comes up twice and each recording can be moved
            // out; the last index stays below the size.
            const double step = static_cast<double>(recordings.size()) / arguments.recordings;
            for (std::size_t k = 0; k < arguments.recordings; ++k)
                subset.push_back(std::move(recordings[static_cast<std::size_t>(k * step)]));
            recordings = std::move(subset);
        }
        auto lessons = SynthesisedLessons(arguments.lessons, lexicon);
        // Both sets get the same conversion of keys before scoring, so that recordings and
        // synthesised phrases are judged on equal terms.
        server::AsAppKeys(recordings);
        server::AsAppKeys(lessons);
        server::VoiceServerOptions options;
        options.workers = arguments.jobs;
        // Scales with the jobs: the default of 4 allows 16 recognizers, and the highest accepted
        // value of 64 allows 256.
        options.max_recognizers = static_cast<std::size_t>(4 * arguments.jobs);
        options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
        options.scoring = arguments.scoring;
        // A frame classifier of a few hundred units over the front end's features runs to megabytes.
        auto read = [](const std::string& path, std::size_t largest = 1u << 20) {
            std::string error;
            const auto text = engine::ReadWholeFile(path, largest, &error);
            if (!text) throw std::runtime_error(path + ": " + error);
            return *text;
        };
        // A file given on the command line is parsed and put into the scoring settings; without
        // one the field keeps what the settings already hold. The same goes for the accent frames,
        // calibration and frame classifier below.
        if (!arguments.offsets.empty())
            options.scoring.offsets = std::make_shared<server::CompetitorOffsets>(
                server::CompetitorOffsets::Parse(read(arguments.offsets)));
        if (!arguments.accent_frames.empty())
            options.scoring.accent_frames = std::make_shared<server::FrameClassifier>(
                server::FrameClassifier::Parse(read(arguments.accent_frames)));
        if (!arguments.calibration.empty())
            options.scoring.calibration = std::make_shared<server::ScoreCalibration>(
                server::ScoreCalibration::Parse(read(arguments.calibration)));
        // Without a file of its own, it measures what ships.
        options.shipped_judgement = arguments.calibration.empty() && !arguments.settings_alone;
        // This file gets 64 MiB, as the usual limit of 1 MiB would turn away a classifier of
        // several megabytes.
        if (!arguments.frame_classifier.empty())
            options.scoring.frames = std::make_shared<server::FrameEnsemble>(
                server::FrameEnsemble::Parse(read(arguments.frame_classifier, 64u << 20)));
        // Caught before the server starts: a calibration that weighs frame evidence needs a
        // classifier to supply it, and the shipped judgement is already off at this point.
        if (options.scoring.calibration && !options.scoring.frames &&
            server::WeighsFrames(*options.scoring.calibration))
            throw std::runtime_error(
                arguments.calibration +
                " weighs a frame classifier's evidence: give it with --frame-classifier");
        // Built only after the options are complete, since they are what the server is constructed
        // from.
        server::VoiceServer voice_server(options, lexicon);
        const std::string url = voice_server.Start();
        const auto figures =
            server::Evaluate(url, recordings, lessons, lexicon, arguments.jobs, JudgeAsTheApp);
        // Stays empty with --no-pairs; both kinds of output test that flag before they show pair
        // figures.
        PairFigures pairs;
        if (!arguments.no_pairs)
            pairs = EvaluateAccentPairs(url, lexicon, arguments.synthesis, arguments.pairs, arguments.jobs);
        // Both evaluations talk to the server through its URL, so it may be stopped only after the
        // second one has returned.
        voice_server.Stop();
        nlohmann::ordered_json report = {
            {"recordings", figures.recordings},
            {"skipped", skipped},
            {"utterance_auc", figures.utterance_auc},
            {"word_auc", figures.word_auc},
            {"synthetic_phrases", figures.synthetic_phrases},
            {"synthetic_pass_share", figures.synthetic_pass_share},
            {"latency_median", figures.latency_median},
            {"latency_p95", figures.latency_p95},
            {"audio_per_cpu_second", figures.audio_per_cpu_second},
        };
        // With --no-pairs the key is left out entirely, so a reader of the JSON can tell pairs
        // that were not measured from pairs that scored zero.
        if (!arguments.no_pairs) report["pairs"] = PairsJson(pairs);
        if (arguments.json) {
            std::printf("%s\n", report.dump(2).c_str());
        } else {
            std::printf("%-34s %10s %8s\n", "figure", "measured", "goal");
            // This row has no goal, so its last column carries the number of skipped recordings
            // instead.
            std::printf("%-34s %10zu %8s\n", "recordings (skipped)", figures.recordings,
                        std::to_string(skipped).c_str());
            std::printf("%-34s %10.3f %8s\n", "utterance discrimination (AUC)", figures.utterance_auc,
                        ">=0.99");
            std::printf("%-34s %10.3f %8s\n", "word discrimination (AUC)", figures.word_auc, ">=0.93");
            std::printf("%-34s %10.3f %8s\n", "synthesised phonemes passing", figures.synthetic_pass_share,
                        ">=0.9");
            std::printf("%-34s %10.3f %8s\n", "latency median (share of audio)", figures.latency_median,
                        "<0.1");
            std::printf("%-34s %10.3f %8s\n", "latency 95th percentile", figures.latency_p95, "<=0.05");
            std::printf("%-34s %10.1f %8s\n", "audio seconds per CPU second", figures.audio_per_cpu_second,
                        ">=20");
            if (!arguments.no_pairs) PrintPairs(pairs);
            // The failures are listed in the table output only; --json ignores this flag.
            if (arguments.pair_failures) PrintPairFailures(pairs);
        }
    } catch (const std::exception& error) {
        // Covers every step from the catalogue to the printing, so an unreadable file, a parse
        // error and a server that cannot start all end in one logged line and status 1.
        engine::LogError(std::string("voice-eval: ") + error.what());
        return 1;
    }
    return 0;
}

} // namespace

// Declares the options and binds each to a field of one shared arguments object. Nothing is
// evaluated until the callback runs during parsing, by which time the options have been checked
// and written.
void AddVoiceEvalCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto arguments = std::make_shared<VoiceEvalArguments>();
    CLI::App* command = app.add_subcommand("voice-eval", "scoring quality on recordings with transcripts");
    // Required and checked to exist, so the loader is not called with a missing folder; what the
    // folder holds is first looked at when it is loaded.
    command->add_option("DIR", arguments->folder, "folder with `text` and `wav/`")
        ->required()
        ->check(CLI::ExistingDirectory);
    command->add_flag("--json", arguments->json, "print the figures as JSON");
    // One number sets three things: the server's workers, its recognizer limit and how many
    // sessions the evaluations run at a time. The lower bound of 1 keeps the server from having no
    // workers.
    command->add_option("--jobs", arguments->jobs, "sessions at a time")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    command->add_option("--lessons", arguments->lessons, "lesson phrases to synthesise")
        ->check(CLI::Range(0, 10000))
        ->capture_default_str();
    command
        ->add_option("--recordings", arguments->recordings,
                     "recordings to use, spread over the folder (0: all)")
        ->capture_default_str();
    command
        ->add_option("--pairs", arguments->pairs,
                     "accent word groups to read, spread over the catalogue (0: all)")
        ->capture_default_str();
    command->add_option("--offsets", arguments->offsets, "competitor offsets file (default: the shipped one)")
        ->check(CLI::ExistingFile);
    command
        ->add_option(
            "--accent-frame-classifier", arguments->accent_frames,
            "accent frame classifier (made by voice-train --accent-frame-classifier) whose chances the "
            "table's frame odds are read on (default: the shipped one)")
        ->check(CLI::ExistingFile);
    command
        ->add_option(
            "--calibration", arguments->calibration,
            "score calibration (made by voice-train --calibrate) to judge with instead of the shipped one")
        ->check(CLI::ExistingFile);
    command
        ->add_option(
            "--frame-classifier", arguments->frame_classifier,
            "frame classifier (made by voice-train --frame-classifier) whose evidence the calibration "
            "weighs")
        ->check(CLI::ExistingFile);
    // Leaves out only what ships. A calibration or classifier file given as well is still read and
    // used.
    command->add_flag("--settings-alone", arguments->settings_alone,
                      "judge phones by the settings alone, without the shipped score calibration and frame "
                      "classifier");
    command->add_flag("--no-pairs", arguments->no_pairs, "skip the accent minimal pairs");
    // Writes into the same scoring settings as the options further down, so adaptation reaches the
    // server with them.
    AddAdaptationOptions(*command, arguments->scoring.adaptation);
    command->add_flag("--pair-failures", arguments->pair_failures,
                      "list every pair not told apart after the figures");
    // Accepts a comma-separated list, which replaces the default voices instead of adding to them.
    // The rates below work the same way, with the range applied to each rate.
    command->add_option("--pair-voices", arguments->synthesis.voices, "eSpeak NG voices that read the pairs")
        ->delimiter(',')
        ->capture_default_str();
    command
        ->add_option("--pair-rates", arguments->synthesis.words_per_minute,
                     "reading rates of the pairs, words per minute")
        ->delimiter(',')
        ->check(CLI::Range(80, 450))
        ->capture_default_str();
    // A reference into the shared arguments object. The options keep pointers to its fields, and
    // these stay valid because the callback holds a share of that object.
    auto& scoring = arguments->scoring;
    command
        ->add_option("--fail-below", scoring.fail_below, "scoring: goodness under which a phone is not said")
        ->capture_default_str();
    command
        ->add_option("--squeezed-margin", scoring.squeezed_margin,
                     "scoring: extra goodness a phone aligned to the fewest frames must reach")
        ->capture_default_str();
    // The lower bound shuts out zero and negative slopes; --accent-width is bounded for the same
    // purpose.
    command->add_option("--support-width", scoring.support_width, "scoring: support slope")
        ->check(CLI::Range(0.1, 1000.0))
        ->capture_default_str();
    command->add_option("--word-weight", scoring.word_weight, "scoring: share of the word's goodness")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    command
        ->add_option("--free-weight", scoring.free_weight,
                     "scoring: share of the comparison with the free phone loop")
        ->check(CLI::Range(0.0, 10.0))
        ->capture_default_str();
    command
        ->add_option("--duration-weight", scoring.duration_weight,
                     "scoring: loss of a phone far shorter than its model lasts at the speaker's pace")
        ->check(CLI::Range(0.0, 1000.0))
        ->capture_default_str();
    command
        ->add_option("--loop-weight", scoring.loop_weight,
                     "scoring: share of the free-loop fit in a word's goodness")
        ->check(CLI::Range(0.0, 10.0))
        ->capture_default_str();
    command
        ->add_option("--loop-switch-cost", scoring.loop_switch_cost,
                     "scoring: cost of a phone change in that loop")
        ->check(CLI::Range(0.0, 100000.0))
        ->capture_default_str();
    // Must stay above zero, whereas --variant-probability below may be set to 0 to give accented
    // variants no weight.
    command
        ->add_option("--silence-probability", scoring.silence_probability,
                     "scoring: weight of a pause between words in the alignment")
        ->check(CLI::Range(0.001, 1.0))
        ->capture_default_str();
    command
        ->add_option("--least-candidate", scoring.least_candidate, "scoring: lowest candidate score offered")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    command
        ->add_option("--variant-probability", scoring.variant_probability,
                     "scoring: weight of an accented variant's path in the alignment")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    command
        ->add_option("--accent-offset", scoring.accent_offset,
                     "scoring: lead per frame of another phone's fit at which it is heard instead")
        ->capture_default_str();
    command->add_option("--accent-width", scoring.accent_width, "scoring: slope of a competitor's score")
        ->check(CLI::Range(0.01, 1000.0))
        ->capture_default_str();
    command->add_option("--accent-margin", scoring.accent_margin, "scoring: added to every trained lead")
        ->capture_default_str();
    command
        ->add_option("--breath-above-quiet", scoring.breath_above_quiet,
                     "scoring: decibels over the quietest stretch at which a weak h counts as said")
        ->capture_default_str();
    command
        ->add_option("--breath-below-next", scoring.breath_below_next,
                     "scoring: decibels under the next phone at which a weak h counts as said")
        ->capture_default_str();
    // The arguments are captured by value as a shared pointer and so outlive this function; the
    // common options and the exit code are references that the caller must keep alive until
    // parsing is done.
    command->callback([arguments, &common, &exit_code] { exit_code = RunVoiceEval(*arguments, common); });
}

} // namespace tavimo::cli
