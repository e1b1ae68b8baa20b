#include "cli/voice_train_command.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <type_traits>

#include <CLI/CLI.hpp>

#include "cli/accent_frame_training.h"
#include "cli/accent_pair_evaluation.h"
#include "cli/adaptation_options.h"
#include "cli/catalogue_words.h"
#include "cli/decoder_pool.h"
#include "cli/dropped_phones.h"
#include "cli/frame_classifier_training.h"
#include "cli/reading_split.h"
#include "cli/score_calibration_training.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "server/accent_variants.h"
#include "server/competitor_offsets.h"
#include "server/expected_words.h"
#include "server/phone_decoder.h"
#include "server/voice_evaluation.h"
#include "voice/corvane.h"
#include "voice/corvane_request.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::cli {
namespace {

// Pairs seen fewer times than this keep the default lead: a high quantile of a handful says nothing.
constexpr std::size_t kFewestSegments = 30;

// Where the lead of the sound an accent puts in place of one of a word's phones is heard instead: over
// readings of the word and of its alternate, both aligned along the word's own phones. Each reading gives
// its decisive lead (the lead shifted by how weakly the expected phone was said), so the line falls
// where the app's rule decides: training on the bare leads left correct readings with a weak expected
// phone above the line (on the tuning voices, each left out in turn, 0.050 of correct words flagged
// against 0.045, with 0.743 of pairs told apart either way).
struct WordLeadRule {
    // The cut between the readings of the word and of its alternate, 0.6 of the way up the gap, a correct
    // reading flagged weighing 4 accented ones missed. A voice the lines were not read from puts its
    // readings elsewhere, so a cut above every correct reading (a weight of 1000, halfway) gained no
    // safety over one that leaves a stray correct reading above it to hear more accented ones. Chosen
    // on the tuning voices, each left out in turn, with every word read twice (of 3,336 pairs, told
    // apart / correct flagged): 2,495 / 138 against 2,480 / 149 for the weight of 1000 halfway read
    // once; at 0.55 of the way, 2,495 / 144; a weight of 5, 2,491 / 138; 3, 2,497 / 143 (halfway,
    // 2,499 / 153; 0.7 of the way, 2,472 / 141); 2, 2,501 / 157.
    SplitRule split{0.6, 4.0};
    // Added to the word's readings' largest lead where no cut does better than none.
    double margin = 15.0;
    // Vowels replaced get leads of their own too; by default they keep the lead of the pair over
    // speakers, since voices differ most in their vowels (on the tuning voices, each left out in turn,
    // per-word vowel leads flagged 0.11 of correct words against 0.01).
    bool vowels_by_word = false;
    // Otherwise a replaced vowel is heard below the pair's lead inside a word whose correct readings all
    // stay this far under it, past the largest of them plus this: clear speech of some words (the a of
    // "black" against e) never comes near the lead of the pair over speakers. On the tuning voices, each
    // left out in turn, 30 told more vowel pairs apart (0.656 against 0.628) and flagged no more correct
    // ones; 25, 20 and 15 flagged 0.018, 0.034 and 0.065 of them against 0.015.
    double vowel_margin = 30.0;
    // Pairs (expected, stop put in its place) whose onset is cut as well, inside each word, over the
    // readings the word's lead leaves unheard, by the same split: the largest rise of loudness from one
    // frame to the next around the phone (see CompetitorOffsets). A T said for the TH of "bath" bursts
    // out of its closure after the vowel, where the TH's noise fades out of it; on the tuning voices,
    // each left out in turn, 2,522 of 3,336 pairs told apart against 2,495, with 138 correct flagged
    // either way. At a word's start the rise is the sound's own level over the pause before it, which
    // follows how loud the recording is, and the lead already hears the T there: V:B and F:P as well
    // gave 2,550 / 140, all gained at word starts, where real speakers' correct F rises past the cut
    // of "fast" in 119 of 341 readings.
    std::vector<std::string> onset_pairs{"TH:T"};
    // Whether each replaced consonant is also cut, inside each word and by the same split, on the accent
    // frame classifier's log odds of it over the expected phone, over the readings the word's lead leaves
    // unheard (set where this run trains that classifier): on the tuning voices, each left out in turn,
    // 2,699 of 3,336 pairs told apart and 163 correct words flagged, against 2,522 / 138. Replaced vowels
    // as well gained 78 vowel pairs and flagged 24 more correct words, all of them en-us's, whose vowels
    // the three other voices' readings do not cover.
    bool frame_odds = false;
    bool frame_odds_vowels = false;
    // Where a replaced vowel's frame-odds cut sits between the two readings around it. Voices differ more
    // in their vowels than in their consonants, so a voice the cut was not read from puts its correct
    // vowels nearer the sound put in their place (en-us's AE, raised towards EH, in "man" and "black");
    // a cut on the accented reading above the gap lets fewer of them past. On the tuning voices, each
    // left out in turn, of 3,336 pairs: 2,878 told apart and 137 correct flagged, read as their f2 timbre
    // 2,776 / 98, against 2,870 / 147 and 2,767 / 114 at 0.6 of the way. Voices that chose nothing still
    // flagged twice as many correct vowels as without vowel odds, so the shipped table has none.
    double vowel_gap_share = 1.0;
    // Pairs (expected, sound put in its place) left to the lead alone. Real speakers' correct DH at a
    // word's start passes the odds of D that the voices' readings give: 93 of the train speakers' 237 DH
    // in the catalogue's words, where the folds gained 88 pairs for 13 more correct words flagged.
    std::vector<std::string> frame_odds_skipped{"DH:D"};
};

struct VoiceTrainArguments {
    std::string folder;
    std::string output; // by default competitor_offsets.txt, or score_calibration.txt
    int jobs = 4;
    bool calibrate = false;
    bool withhold = false;             // the calibration also takes the phones it fails out of the candidates
    bool keep_droppable = false;       // ... except those an accented variant of the word may drop
    bool outside_accent_words = false; // ... only in words without accented variants
    int folds = 5;
    double quantile = 0.95;
    // The voices that read the catalogue's words for the leads inside each word: the tuning voices of
    // the minimal pairs, never those that report them.
    PairSynthesis readers{{"en-us", "en", "en-gb-scotland", "en-gb-x-gbclan"}, {140, 180}};
    // Readings of each word by each voice at each rate. Read twice, the cut sees how far one voice's
    // readings spread (on the tuning voices, each left out in turn, with the cut above: 2,495 pairs told
    // apart and 138 correct flagged against 2,495 / 145 read once, and 2,492 / 138 read three times).
    int renderings = 2;
    // eSpeak NG variants (other timbres: "f1", "m3") in which every word voice reads the words as well.
    // f1, f2 and m3 told more pairs apart and flagged fewer correct words on the tuning voices, each left
    // out in turn with its variants (of 3,336 pairs, told apart / correct flagged: 2,780 / 123 against
    // 2,699 / 163; read as their f2 timbre, 2,654 / 91 against 2,215 / 289), so the shipped table is read
    // with them; none unless asked for, so that a table read by the voices alone stays one flag away.
    std::vector<std::string> word_variants;
    WordLeadRule rule;
    server::SpeakerAdaptation adaptation = server::ScoringSettings{}.adaptation;
    // Where to write a frame classifier trained on the recordings; with --calibrate, the calibration
    // then weighs its evidence too.
    std::string frame_classifier;
    FrameTraining frame_training;
    // The frame classifier also learns from every recording played at each of these speeds.
    std::vector<double> frame_speeds;
    // ... and from every recording with white noise this many decibels under its own power.
    std::vector<double> frame_noise;
    // How many networks of that shape, from other seeds, the frame classifier averages.
    FrameEnsembling frame_ensemble;
    // Where to write the accent frame classifier trained on the recordings and the word voices'
    // readings; the table's frame odds are then cut on its chances.
    std::string accent_frame_classifier;
};

// The word voices, then each of them in each variant timbre (an empty variant is none).
PairSynthesis WordReaders(const VoiceTrainArguments& arguments) {
    PairSynthesis readers = arguments.readers;
    for (const std::string& voice : arguments.readers.voices) {
        for (const std::string& variant : arguments.word_variants) {
            if (!variant.empty()) readers.voices.push_back(voice + "+" + variant);
        }
    }
    return readers;
}

server::Withholding Withholding(const VoiceTrainArguments& arguments) {
    if (!arguments.withhold) return server::Withholding::kNone;
    if (arguments.outside_accent_words) return server::Withholding::kOutsideAccentWords;
    return arguments.keep_droppable ? server::Withholding::kExceptDroppable : server::Withholding::kAll;
}

double Quantile(std::vector<double>& values, double q) {
    const auto at = static_cast<std::size_t>(std::floor(q * static_cast<double>(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

bool IsVowel(const std::string& phone) {
    return !phone.empty() && std::string_view("AEIOU").find(phone.front()) != std::string_view::npos;
}

// The phone pairs "EXPECTED:OTHER" of the command-line option `option` as indexes into ModelPhones;
// empty entries are none.
std::set<std::pair<int, int>> PhonePairs(const std::vector<std::string>& listed, const std::string& option) {
    const auto& phones = server::ModelPhones();
    auto index = [&](const std::string& phone) {
        const auto at = std::find(phones.begin(), phones.end(), phone);
        return at == phones.end() ? -1 : static_cast<int>(at - phones.begin());
    };
    std::set<std::pair<int, int>> pairs;
    for (const std::string& pair : listed) {
        if (pair.empty()) continue;
        const auto colon = pair.find(':');
        const int expected = colon == std::string::npos ? -1 : index(pair.substr(0, colon));
        const int other = colon == std::string::npos ? -1 : index(pair.substr(colon + 1));
        if (expected < 0 || other < 0 || expected == other)
            throw std::runtime_error(option + ": \"" + pair +
                                     "\" is not EXPECTED:OTHER, two different phones of the model");
        pairs.insert({expected, other});
    }
    return pairs;
}

// Clear readings of the catalogue's words that `kept` takes (own phones, alternate's) and of their
// alternates, by every reader at every rate, `renderings` times each.
struct WordReadings {
    struct Reading {
        std::size_t word; // index into words
        bool accented;
        std::vector<float> samples;
    };
    std::vector<CatalogueWord> words;
    std::vector<Reading> readings;
};

using WordKept = std::function<bool(const std::vector<std::string>&, const std::vector<std::string>&)>;

WordReadings ReadCatalogueWords(const MERAK::LQ::Lexicon& lexicon, const PairSynthesis& readers,
                                int renderings, const WordKept& kept) {
    WordReadings read{CatalogueWords(lexicon), {}};
    for (std::size_t w = 0; w < read.words.size(); ++w) {
        const CatalogueWord& word = read.words[w];
        if (!kept(word.own, word.alternate)) continue;
        for (const std::string& voice : readers.voices) {
            for (const int rate : readers.words_per_minute) {
                // eSpeak NG's rendering of the same phones moves with what it said before, so each
                // rendering after the first is another sample of how one voice's readings spread.
                for (int rendering = 0; rendering < renderings; ++rendering) {
                    for (const bool accented : {false, true}) {
                        auto samples = ReadAloud(accented ? word.alternate : word.own, voice, rate);
                        if (!samples.empty()) read.readings.push_back({w, accented, std::move(samples)});
                    }
                }
            }
        }
    }
    return read;
}

// The words whose alternate replaces sounds of them, one for one.
bool ReplacesSounds(const std::vector<std::string>& own, const std::vector<std::string>& alternate) {
    return own.size() == alternate.size() && own != alternate;
}

// The index into ModelPhones of a lexicon phone (its stress dropped); -1 for none.
int ModelPhoneIndex(const std::string& arpabet) {
    const auto& phones = server::ModelPhones();
    const auto at = std::find(phones.begin(), phones.end(), MERAK::LQ::PhonemeConverter::RawArp(arpabet));
    return at == phones.end() ? -1 : static_cast<int>(at - phones.begin());
}

// Hands `take`, one call at a time, every reading of `read` that is aligned along its word's own phones
// when judged as the word, with the leads of those phones: only such a reading tells how each of them
// was said.
using AlongOwnPhones = std::function<void(const WordReadings::Reading&, const CatalogueWord&,
                                          const std::vector<server::SegmentLeads>&)>;

void ForReadingsAlongOwnPhones(const server::UtteranceScorer& scorer, const MERAK::LQ::Lexicon& lexicon,
                               const server::AccentVariants& variants, const WordReadings& read, int jobs,
                               const AlongOwnPhones& take) {
    std::mutex lock;
    OnDecoders(read.readings.size(), jobs, [&](server::PhoneDecoder& decoder, std::size_t k) {
        const WordReadings::Reading& reading = read.readings[k];
        const CatalogueWord& word = read.words[reading.word];
        std::vector<server::SegmentLeads> found;
        scorer.Score(decoder, AsReceived(reading.samples),
                     server::ExpectedWords(word.word, lexicon, variants), &found);
        if (found.size() != word.own.size()) return;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (found[i].expected != ModelPhoneIndex(word.own[i])) return;
        }
        std::lock_guard<std::mutex> hold(lock);
        take(reading, word, found);
    });
}

// The leads inside the catalogue's words: every word whose alternate replaces sounds of it, read as its
// own phones and as its alternate's by every reader and aligned along its own; per phone replaced and
// the sound put in its place, the lead past which that sound is heard (see WordLeadRule). Returns the
// words trained.
std::size_t TrainWordLeads(const server::UtteranceScorer& scorer, const MERAK::LQ::Lexicon& lexicon,
                           const server::AccentVariants& variants, const WordReadings& read,
                           const WordLeadRule& rule, int jobs, server::CompetitorOffsets& table) {
    const server::ScoringSettings scoring;
    const auto& phones = server::ModelPhones();
    const auto onset_pairs = PhonePairs(rule.onset_pairs, "--onset-pairs");
    const auto unodded_pairs = PhonePairs(rule.frame_odds_skipped, "--frame-odds-skip");
    std::map<std::tuple<std::string, int, int>, Readings> ranges;
    // The onset rise and the accent frame classifier's log odds of each reading in `ranges`, in the same
    // order.
    std::map<std::tuple<std::string, int, int>, Readings> rises;
    std::map<std::tuple<std::string, int, int>, Readings> odds;
    ForReadingsAlongOwnPhones(
        scorer, lexicon, variants, read, jobs, [&](const auto& reading, const auto& word, const auto& found) {
            for (std::size_t i = 0; i < found.size(); ++i) {
                const int other = ModelPhoneIndex(word.alternate[i]);
                if (other < 0 || other == found[i].expected) continue;
                if (found[i].leads[static_cast<std::size_t>(other)] < -1e8) continue;
                const double lead = server::DecisiveLead(scoring, table, word.word, found[i], other);
                const auto key = std::make_tuple(word.word, found[i].expected, other);
                auto& values = ranges[key];
                (reading.accented ? values.accented : values.correct).push_back(lead);
                auto& onsets = rises[key];
                (reading.accented ? onsets.accented : onsets.correct).push_back(found[i].onset_rise);
                const auto& chances = found[i].chances;
                if (chances.empty()) continue;
                auto& frame_odds = odds[key];
                (reading.accented ? frame_odds.accented : frame_odds.correct)
                    .push_back(chances[static_cast<std::size_t>(other)] -
                               chances[static_cast<std::size_t>(found[i].expected)]);
            }
        });
    std::set<std::string> words;
    for (const auto& [key, values] : ranges) {
        // Without a reading of the word itself there is nothing to place the lead against.
        if (values.correct.empty()) continue;
        const auto [expected, other] = std::make_pair(std::get<1>(key), std::get<2>(key));
        const double largest = *std::max_element(values.correct.begin(), values.correct.end());
        const bool vowel = IsVowel(phones[static_cast<std::size_t>(expected)]);
        // The lead past which the word hears the sound.
        double lead = 0.0;
        if (!rule.vowels_by_word && vowel) {
            lead = server::PairOffset(scoring, table, expected, other);
            if (largest + rule.vowel_margin < lead) {
                lead = largest + rule.vowel_margin;
                table.SetForWord(std::get<0>(key), expected, other, lead);
                words.insert(std::get<0>(key));
            }
        } else {
            const auto split = Split(values, rule.split);
            lead = split ? *split : largest + rule.margin;
            table.SetForWord(std::get<0>(key), expected, other, lead);
            words.insert(std::get<0>(key));
        }
        // The onset and the frame odds decide only where the lead does not already hear the sound.
        auto unheard = [&](const Readings& cue) {
            Readings out;
            for (std::size_t j = 0; j < values.correct.size(); ++j) {
                if (values.correct[j] <= lead) out.correct.push_back(cue.correct[j]);
            }
            for (std::size_t j = 0; j < values.accented.size(); ++j) {
                if (values.accented[j] <= lead) out.accented.push_back(cue.accented[j]);
            }
            return out;
        };
        if (onset_pairs.contains({expected, other})) {
            if (const auto rise = Split(unheard(rises.at(key)), rule.split))
                table.SetOnset(std::get<0>(key), expected, other, *rise);
        }
        const auto frame_odds = odds.find(key);
        if (rule.frame_odds && (rule.frame_odds_vowels || !vowel) &&
            !unodded_pairs.contains({expected, other}) && frame_odds != odds.end() &&
            frame_odds->second.correct.size() == values.correct.size() &&
            frame_odds->second.accented.size() == values.accented.size()) {
            const SplitRule split{vowel ? rule.vowel_gap_share : rule.split.gap_share,
                                  rule.split.flag_weight};
            if (const auto cut = Split(unheard(frame_odds->second), split))
                table.SetFrameOdds(std::get<0>(key), expected, other, *cut);
        }
    }
    return words.size();
}

// The cuts on how clearly a dropped sound is said (see CompetitorOffsets): every word whose alternate
// leaves sounds of it out, read as its own phones and as its alternate's by every reader and aligned
// along its own; per phone left out, the SaidMargin past which it is said, by the rule's split. A
// reading aligned along the alternate already reports the sound not said, so only those along the
// word's own phones place the cut. Needs the scorer's accent frame classifier. Returns the words cut.
std::size_t TrainSaidCuts(const server::UtteranceScorer& scorer, const MERAK::LQ::Lexicon& lexicon,
                          const server::AccentVariants& variants, const WordReadings& read,
                          const WordLeadRule& rule, int jobs, server::CompetitorOffsets& table) {
    // Per word and phone left out, each reading's margin, negated so that it grows with the accent.
    std::map<std::pair<std::string, int>, Readings> margins;
    ForReadingsAlongOwnPhones(
        scorer, lexicon, variants, read, jobs, [&](const auto& reading, const auto& word, const auto& found) {
            for (const std::size_t i : DroppedPhones(word.own, word.alternate)) {
                const auto& chances = found[i].chances;
                if (chances.empty()) continue;
                const int before = i > 0 ? found[i - 1].expected : server::SilenceClass();
                const int after = i + 1 < found.size() ? found[i + 1].expected : server::SilenceClass();
                const double margin = server::SaidMargin(chances, found[i].expected, before, after);
                auto& values = margins[{word.word, found[i].expected}];
                (reading.accented ? values.accented : values.correct).push_back(-margin);
            }
        });
    std::set<std::string> words;
    for (const auto& [key, values] : margins) {
        if (values.correct.empty()) continue;
        if (const auto cut = Split(values, rule.split)) {
            table.SetSaidCut(key.first, key.second, -*cut);
            words.insert(key.first);
        }
    }
    return words.size();
}

// The shortest text that reads back as `value`, for the command lines the files record.
std::string ShortNumber(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// Numbers joined by commas as the command line takes them back.
template <typename Number> std::string CommaList(const std::vector<Number>& values) {
    std::string text;
    for (const Number value : values) {
        if (!text.empty()) text += ",";
        if constexpr (std::is_floating_point_v<Number>)
            text += ShortNumber(static_cast<float>(value));
        else
            text += std::to_string(value);
    }
    return text;
}

// Fits the score calibration on the recordings (keys as the app sends them) and writes it with the
// figures over the folds that chose it; first, when asked, the frame classifiers whose evidence it
// weighs (one per fold, and the one written, fitted on all).
int WriteCalibration(const VoiceTrainArguments& arguments,
                     std::vector<server::EvaluationRecording> recordings, std::size_t skipped,
                     const MERAK::LQ::Lexicon& lexicon, const server::AccentVariants& variants) {
    server::AsAppKeys(recordings);
    const std::string folder = std::filesystem::path(arguments.folder).filename().string();
    FoldFrameClassifiers classifiers;
    std::string frame_options;
    if (!arguments.frame_classifier.empty()) {
        const FrameTraining& training = arguments.frame_training;
        frame_options = " --frame-classifier FILE --frame-window " + std::to_string(training.shape.window) +
                        " --frame-hidden " + CommaList(training.shape.hidden) + " --frame-cepstra " +
                        std::to_string(training.shape.cepstra) +
                        (training.shape.scaled ? " --frame-scaled" : "") + " --frame-epochs " +
                        std::to_string(training.epochs) +
                        (training.dropout > 0.0F ? " --frame-dropout " + ShortNumber(training.dropout) : "");
        if (!arguments.frame_speeds.empty())
            frame_options += " --frame-speeds " + CommaList(arguments.frame_speeds);
        if (!arguments.frame_noise.empty())
            frame_options += " --frame-noise " + CommaList(arguments.frame_noise);
        if (arguments.frame_ensemble.networks > 1)
            frame_options += " --frame-ensemble " + std::to_string(arguments.frame_ensemble.networks) +
                             (arguments.frame_ensemble.mean == server::FrameEnsemble::Mean::kChances
                                  ? " --frame-mean chances"
                                  : "");
        auto align = [&](const std::vector<server::EvaluationRecording>& said) {
            return AlignedFrames(said, lexicon, variants, arguments.jobs, arguments.adaptation,
                                 training.shape);
        };
        auto frames = align(recordings);
        // One kind of copy at a time, so that only its samples are held beside the originals.
        auto learn_also = [&](const std::vector<server::EvaluationRecording>& copies) {
            for (auto& copy : align(copies))
                frames.push_back(std::move(copy));
        };
        if (!arguments.frame_speeds.empty()) learn_also(SpeedCopies(recordings, arguments.frame_speeds));
        if (!arguments.frame_noise.empty()) learn_also(NoisyCopies(recordings, arguments.frame_noise));
        classifiers = TrainFoldFrameClassifiers(recordings, frames, arguments.folds, training,
                                                arguments.frame_ensemble, arguments.jobs);
        std::ofstream out(arguments.frame_classifier, std::ios::binary | std::ios::trunc);
        out << "# Frame classifier: the chance of each phone and of silence in each frame, trained on the "
               "aligned frames\n# of "
            << recordings.size() << " recordings of " << folder << ". Made by `tavimo voice-train " << folder
            << " --folds " << arguments.folds << frame_options << "`.\n";
        for (const std::string& line : classifiers.report)
            out << "# " << line << "\n";
        out << classifiers.all->ToText();
        if (!out) throw std::runtime_error("cannot write " + arguments.frame_classifier);
        for (const std::string& line : classifiers.report)
            std::printf("%s\n", line.c_str());
        std::printf("frame classifier written to %s\n", arguments.frame_classifier.c_str());
        if (!arguments.calibrate) return 0;
    }
    const CalibrationTraining training =
        TrainScoreCalibration(recordings, lexicon, variants, arguments.jobs, arguments.folds,
                              arguments.adaptation, Withholding(arguments), classifiers.folds);
    const std::string output = arguments.output.empty() ? "score_calibration.txt" : arguments.output;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << "# Score calibration: the evidence the scorer weighs, weighed into log-odds that a phone was "
           "said,\n"
           "# fitted on "
        << recordings.size() << " recordings of "
        << std::filesystem::path(arguments.folder).filename().string()
        << "; a phone passes where the chance reaches pass_at.\n"
        << "# Made by `tavimo voice-train " << folder << " --calibrate --folds " << arguments.folds
        << (arguments.withhold ? " --withhold" : "") << (arguments.keep_droppable ? " --keep-droppable" : "")
        << (arguments.outside_accent_words ? " --outside-accent-words" : "") << frame_options
        << "`. Chosen over folds by speaker:\n"
        << "# " << training.chosen << "\n";
    for (const std::string& line : training.folds)
        out << "#   " << line << "\n";
    out << "#   " << training.fitted << "\n";
    out << training.calibration.ToText();
    if (!out) throw std::runtime_error("cannot write " + output);
    std::printf("%zu recordings (%zu skipped), folds by speaker:\n", recordings.size(), skipped);
    for (const std::string& line : training.folds)
        std::printf("  %s\n", line.c_str());
    std::printf("  %s\nchosen: %s, written to %s\n", training.fitted.c_str(), training.chosen.c_str(),
                output.c_str());
    return 0;
}

int RunVoiceTrain(const VoiceTrainArguments& arguments, const CommonOptions& common) {
    engine::Resources::Instance().SetRoot(engine::ResolveAssetsFolder(common.assets));
    try {
        const MERAK::LQ::Lexicon& lexicon = MERAK::LQ::Lexicon::Instance();
        std::size_t skipped = 0;
        const auto recordings = server::LoadEvaluationFolder(arguments.folder, lexicon, skipped);
        if (recordings.empty())
            throw std::runtime_error("no recording there has audio and words the lexicon knows");
        const server::AccentVariants variants(lexicon);
        if (arguments.calibrate || !arguments.frame_classifier.empty())
            return WriteCalibration(arguments, recordings, skipped, lexicon, variants);
        const std::string output = arguments.output.empty() ? "competitor_offsets.txt" : arguments.output;
        // Refused before the long work, not after it.
        PhonePairs(arguments.rule.onset_pairs, "--onset-pairs");
        PhonePairs(arguments.rule.frame_odds_skipped, "--frame-odds-skip");
        // Leads do not depend on the table being trained; an empty one keeps the shipped one out.
        server::ScoringSettings settings;
        settings.offsets = std::make_shared<server::CompetitorOffsets>();
        settings.adaptation = arguments.adaptation;
        const server::UtteranceScorer scorer(settings);
        const std::size_t phones = server::ModelPhones().size();
        std::vector<std::vector<double>> leads(phones * phones);
        std::mutex lock;
        OnDecoders(recordings.size(), arguments.jobs, [&](server::PhoneDecoder& decoder, std::size_t k) {
            std::string transcript;
            for (const std::string& key : recordings[k].keys)
                transcript += (transcript.empty() ? "" : " ") + key;
            const auto words = server::ExpectedWords(
                MERAK::SRQ::VoiceRecognition::Corvane::GetTranscript(transcript, true), lexicon, variants);
            std::vector<server::SegmentLeads> found;
            scorer.Score(decoder, AsReceived(recordings[k].samples), words, &found);
            std::lock_guard<std::mutex> hold(lock);
            for (const auto& segment : found) {
                for (std::size_t q = 0; q < segment.leads.size(); ++q) {
                    if (static_cast<int>(q) != segment.expected && segment.leads[q] > -1e8)
                        leads[static_cast<std::size_t>(segment.expected) * phones + q].push_back(
                            segment.leads[q]);
                }
            }
        });
        server::CompetitorOffsets table;
        std::size_t trained = 0;
        for (std::size_t e = 0; e < phones; ++e) {
            for (std::size_t o = 0; o < phones; ++o) {
                auto& values = leads[e * phones + o];
                if (values.size() < kFewestSegments) continue;
                table.Set(static_cast<int>(e), static_cast<int>(o), Quantile(values, arguments.quantile));
                ++trained;
            }
        }
        InstallAccentCatalogue();
        const PairSynthesis readers = WordReaders(arguments);
        const WordReadings read = ReadCatalogueWords(lexicon, readers, arguments.renderings, ReplacesSounds);
        WordLeadRule rule = arguments.rule;
        server::ScoringSettings word_settings = settings;
        if (!arguments.accent_frame_classifier.empty()) {
            // Read by the same voices as the words' leads, so that a voice left out of those is left out
            // of this too.
            const auto classifier = std::make_shared<const server::FrameClassifier>(
                TrainAccentFrameClassifier(recordings, lexicon, variants, readers, arguments.frame_training,
                                           arguments.jobs, arguments.adaptation));
            std::ofstream out(arguments.accent_frame_classifier, std::ios::binary | std::ios::trunc);
            out << "# Accent frame classifier: the chance of each phone and of silence in each frame, "
                   "trained on the aligned frames\n# of "
                << recordings.size() << " recordings of "
                << std::filesystem::path(arguments.folder).filename().string()
                << " and of the accent catalogue's words and alternates read by eSpeak NG voices.\n"
                << classifier->ToText();
            if (!out) throw std::runtime_error("cannot write " + arguments.accent_frame_classifier);
            word_settings.accent_frames = classifier;
            rule.frame_odds = true;
        }
        const server::UtteranceScorer word_scorer(word_settings);
        const std::size_t words =
            TrainWordLeads(word_scorer, lexicon, variants, read, rule, arguments.jobs, table);
        std::size_t cut_words = 0;
        if (rule.frame_odds) {
            const WordReadings dropping = ReadCatalogueWords(
                lexicon, readers, arguments.renderings, [](const auto& own, const auto& alternate) {
                    return !DroppedPhones(own, alternate).empty();
                });
            cut_words = TrainSaidCuts(word_scorer, lexicon, variants, dropping, rule, arguments.jobs, table);
        }
        auto joined = [](const auto& values) {
            std::string text;
            for (const auto& value : values) {
                std::ostringstream item;
                item << value;
                text += (text.empty() ? "" : ",") + item.str();
            }
            return text;
        };
        const FrameTraining& training = arguments.frame_training;
        std::string hidden;
        for (const int units : training.shape.hidden)
            hidden += (hidden.empty() ? "" : ",") + std::to_string(units);
        const std::string frame_options =
            " --frame-window " + std::to_string(training.shape.window) + " --frame-hidden " + hidden +
            (training.shape.cepstra > 0 ? " --frame-cepstra " + std::to_string(training.shape.cepstra) : "") +
            (training.shape.scaled ? " --frame-scaled" : "") + " --frame-epochs " +
            std::to_string(training.epochs) +
            (training.dropout > 0.0F ? " --frame-dropout " + ShortNumber(training.dropout) : "");
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out << "# Competitor offsets: per expected phone and competitor, the lead per frame of the "
               "competitor's\n"
               "# fit that speech saying the expected phone stays under, at quantile "
            << arguments.quantile << ", over " << recordings.size() << " recordings; then per word of the\n"
            << "# accent catalogue, the lead past which a sound an accent puts in place of one of its "
               "phones\n"
            << "# is heard: cut between clear readings of the word and of its alternate by eSpeak NG "
               "voices.\n"
            << "# Made by `tavimo voice-train " << std::filesystem::path(arguments.folder).filename().string()
            << " --quantile " << arguments.quantile << " --word-voices " << joined(arguments.readers.voices)
            << (readers.voices.size() == arguments.readers.voices.size()
                    ? ""
                    : " --word-variants " + joined(arguments.word_variants))
            << " --word-rates " << joined(arguments.readers.words_per_minute) << " --word-renderings "
            << arguments.renderings << " --gap-share " << arguments.rule.split.gap_share << " --flag-weight "
            << arguments.rule.split.flag_weight << " --word-margin " << arguments.rule.margin
            << (arguments.rule.vowels_by_word ? " --vowels-by-word" : "")
            << (arguments.rule.vowels_by_word
                    ? ""
                    : " --vowel-margin " + joined(std::vector{arguments.rule.vowel_margin}))
            << " --onset-pairs "
            << (PhonePairs(arguments.rule.onset_pairs, "--onset-pairs").empty()
                    ? "\"\""
                    : joined(arguments.rule.onset_pairs))
            << (rule.frame_odds ? frame_options + " --accent-frame-classifier FILE" : "")
            << (rule.frame_odds && rule.frame_odds_vowels
                    ? " --frame-odds-vowels --vowel-gap-share " + joined(std::vector{rule.vowel_gap_share})
                    : "")
            << (rule.frame_odds
                    ? " --frame-odds-skip " +
                          (PhonePairs(arguments.rule.frame_odds_skipped, "--frame-odds-skip").empty()
                               ? std::string("\"\"")
                               : joined(arguments.rule.frame_odds_skipped))
                    : "")
            << "`.\n"
            << table.ToText();
        if (!out) throw std::runtime_error("cannot write " + output);
        std::printf("%zu recordings (%zu skipped), %zu pairs and %zu words trained (%zu cut for dropped "
                    "sounds), written to %s\n",
                    recordings.size(), skipped, trained, words, cut_words, output.c_str());
    } catch (const std::exception& error) {
        engine::LogError(std::string("voice-train: ") + error.what());
        return 1;
    }
    return 0;
}

} // namespace

void AddVoiceTrainCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto arguments = std::make_shared<VoiceTrainArguments>();
    CLI::App* command =
        app.add_subcommand("voice-train", "train the voice server's competitor offsets on recordings");
    command->add_option("DIR", arguments->folder, "folder with `text` and `wav/`")
        ->required()
        ->check(CLI::ExistingDirectory);
    command->add_option(
        "--output", arguments->output,
        "where to write the table (default competitor_offsets.txt, or score_calibration.txt)");
    command->add_flag("--calibrate", arguments->calibrate,
                      "train the phones' score calibration instead of the competitor offsets");
    command->add_flag("--withhold", arguments->withhold,
                      "the calibration also takes the phones it fails out of the candidates the accent rule "
                      "reads (otherwise the settings' candidates pass them)");
    command
        ->add_flag("--keep-droppable", arguments->keep_droppable,
                   "with --withhold, keep the settings' candidates for the phones an accented variant of the "
                   "word may drop, so the accent rule hears those as the settings do")
        ->needs("--withhold");
    command
        ->add_flag("--outside-accent-words", arguments->outside_accent_words,
                   "with --withhold, only in words without accented variants, so the accent rule hears every "
                   "word of the accent catalogue as the settings do")
        ->needs("--withhold")
        ->excludes("--keep-droppable");
    command->add_option(
        "--frame-classifier", arguments->frame_classifier,
        "train a frame classifier on the recordings and write it here (with --calibrate, each "
        "fold's own classifier gives the calibration its frame evidence)");
    command->add_option(
        "--accent-frame-classifier", arguments->accent_frame_classifier,
        "train the accent frame classifier on the recordings and the word voices' readings of the "
        "accent catalogue, write it here, and cut the table's frame odds on its chances");
    command->add_flag("--frame-odds-vowels", arguments->rule.frame_odds_vowels,
                      "with --accent-frame-classifier, replaced vowels get frame odds too");
    command
        ->add_option("--vowel-gap-share", arguments->rule.vowel_gap_share,
                     "with --frame-odds-vowels, where a replaced vowel's frame-odds cut sits between the two "
                     "readings around it (1: on the accented one)")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    command
        ->add_option("--frame-odds-skip", arguments->rule.frame_odds_skipped,
                     "EXPECTED:OTHER pairs of phones that get no frame odds (empty: none)")
        ->delimiter(',')
        ->capture_default_str();
    command
        ->add_option("--frame-window", arguments->frame_training.shape.window, "frames either side it reads")
        ->check(CLI::Range(0, server::FrameClassifier::kLargestWindow))
        ->capture_default_str();
    command
        ->add_option("--frame-hidden", arguments->frame_training.shape.hidden,
                     "its hidden units, one or two layers (128,64)")
        ->delimiter(',')
        ->expected(1, server::FrameClassifier::kLargestLayers)
        ->check(CLI::Range(1, server::FrameClassifier::kLargestHidden))
        ->capture_default_str();
    command
        ->add_option("--frame-cepstra", arguments->frame_training.shape.cepstra,
                     "how many of the front end's features per frame it reads beside the senones' evidence")
        ->check(CLI::Range(0, server::FrameClassifier::kLargestCepstra))
        ->capture_default_str();
    command
        ->add_flag("--frame-scaled", arguments->frame_training.shape.scaled,
                   "the features it reads standardised over their own recording first")
        ->needs("--frame-cepstra");
    command
        ->add_option("--frame-dropout", arguments->frame_training.dropout,
                     "the share of its hidden units each frame drops while it is learnt from")
        ->check(CLI::Range(0.0F, 0.9F))
        ->capture_default_str();
    command->add_option("--frame-epochs", arguments->frame_training.epochs, "its passes over the frames")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    command
        ->add_option("--frame-speeds", arguments->frame_speeds,
                     "with --frame-classifier, it also learns from every recording played at these speeds "
                     "(0.9,1.1: pitch and tempo together)")
        ->delimiter(',')
        ->check(CLI::Range(0.5, 2.0))
        ->needs("--frame-classifier");
    command
        ->add_option(
            "--frame-noise", arguments->frame_noise,
            "with --frame-classifier, it also learns from every recording with white noise this many "
            "decibels under the recording's power (one copy per ratio)")
        ->delimiter(',')
        ->check(CLI::Range(0.0, 60.0))
        ->needs("--frame-classifier");
    command
        ->add_option("--frame-ensemble", arguments->frame_ensemble.networks,
                     "with --frame-classifier, it averages this many networks of its shape, each learnt "
                     "from another seed")
        ->check(CLI::Range(1, server::FrameEnsemble::kLargestNetworks))
        ->needs("--frame-classifier")
        ->capture_default_str();
    command
        ->add_option("--frame-mean", arguments->frame_ensemble.mean,
                     "how the networks' chances are averaged: their logs (log_chances) or the chances")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, server::FrameEnsemble::Mean>{
                {"log_chances", server::FrameEnsemble::Mean::kLogChances},
                {"chances", server::FrameEnsemble::Mean::kChances}},
            CLI::ignore_case))
        ->needs("--frame-ensemble");
    command->add_option("--folds", arguments->folds, "folds by speaker that choose the calibration")
        ->check(CLI::Range(2, 20))
        ->capture_default_str();
    command->add_option("--jobs", arguments->jobs, "recordings at a time")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    command
        ->add_option("--quantile", arguments->quantile,
                     "share of expected phones a competitor's lead stays under")
        ->check(CLI::Range(0.5, 1.0))
        ->capture_default_str();
    command
        ->add_option("--word-voices", arguments->readers.voices,
                     "eSpeak NG voices that read the accent catalogue's words")
        ->delimiter(',')
        ->capture_default_str();
    command
        ->add_option("--word-variants", arguments->word_variants,
                     "eSpeak NG variants (other timbres, f1,m3) in which every word voice reads them too "
                     "(empty: none)")
        ->delimiter(',')
        ->capture_default_str();
    command
        ->add_option("--word-rates", arguments->readers.words_per_minute,
                     "reading rates of those words, words per minute")
        ->delimiter(',')
        ->check(CLI::Range(80, 450))
        ->capture_default_str();
    command
        ->add_option("--word-renderings", arguments->renderings,
                     "readings of each word by each voice at each rate, each after other speech")
        ->check(CLI::Range(1, 10))
        ->capture_default_str();
    command
        ->add_option(
            "--gap-share", arguments->rule.split.gap_share,
            "where a word's lead sits between the two readings around the best cut (0: on the lower)")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    command
        ->add_option("--word-margin", arguments->rule.margin,
                     "added to a word's readings' largest lead where no cut does better than none")
        ->capture_default_str();
    command
        ->add_option("--flag-weight", arguments->rule.split.flag_weight,
                     "accented readings missed that one correct reading flagged is worth")
        ->check(CLI::Range(0.1, 1000.0))
        ->capture_default_str();
    AddAdaptationOptions(*command, arguments->adaptation);
    command->add_flag("--vowels-by-word", arguments->rule.vowels_by_word,
                      "replaced vowels get leads of their own in each word, not the pair's over speakers");
    command
        ->add_option("--vowel-margin", arguments->rule.vowel_margin,
                     "a replaced vowel is heard past its word's largest correct lead plus this where that is "
                     "under the pair's lead (unless --vowels-by-word)")
        ->capture_default_str();
    command
        ->add_option("--onset-pairs", arguments->rule.onset_pairs,
                     "EXPECTED:OTHER pairs of phones whose onset rise is cut inside each word as well, where "
                     "the stop OTHER bursts in place of EXPECTED (empty: none)")
        ->delimiter(',')
        ->capture_default_str();
    command->callback([arguments, &common, &exit_code] { exit_code = RunVoiceTrain(*arguments, common); });
}

} // namespace tavimo::cli
