#include "cli/score_calibration_training.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <stdexcept>

#include "cli/decoder_pool.h"
#include "server/expected_words.h"
#include "server/logistic_regression.h"
#include "server/phone_decoder.h"
#include "server/result_message.h"
#include "server/speech_presence.h"
#include "server/utterance_scorer.h"
#include "voice/message.h"
#include "voice/recording_result.h"

namespace tavimo::cli {
namespace {

using server::JudgedPhone;
using server::kFeatureNames;

// The evaluation's sessions per recording: own transcript, impostor, then the replacements.
constexpr std::size_t kOwn = 0;
constexpr std::size_t kImpostor = 1;
constexpr std::size_t kFirstReplacement = 2;

// What the app's result makes of a word's first phone beyond its own pass rule: a leading h that failed
// passes when the noise before the word offers an h, or, with no noise there, when the phone after it
// passes. Neither depends on the scores, only on the tokens around it.
enum class LeadingH { kAsJudged, kPasses, kFollowsNext };

// One phone of one session as judged, and where it sits.
struct Sample {
    std::size_t recording = 0;
    std::size_t session = 0;
    std::size_t key = 0;
    JudgedPhone judged;
    int label = -1; // 1 said, 0 not said, -1 not used for fitting
    LeadingH lead = LeadingH::kAsJudged;
};

// The sessions to replay, and the recordings in which the server hears no speech (the app then rates
// every word 0 whatever the scores).
struct Replay {
    std::vector<server::RecordingSessions> sessions;
    std::vector<char> unheard;
};

// Per phone inside the words of `tokens`, in order, what the app's result does to it beyond its own pass
// rule: read from the app's own result model on two probes of the stream as the server sends it, one with
// every phone failed, one with only each word's first phone failed. Empty when the result holds another
// number of phones.
std::vector<LeadingH> LeadingHRules(const std::vector<server::ScoredToken>& tokens,
                                    const std::vector<std::string>& keys) {
    using MERAK::LQ::RecordingResult;
    const std::string text = server::JoinKeys(keys);
    auto probe = [&](bool rest_passes) {
        std::vector<server::ScoredToken> probed = tokens;
        bool inside = false, first = false;
        for (server::ScoredToken& token : probed) {
            if (token.token == "<s>" || token.token == "</s>") {
                inside = first = token.token == "<s>";
                continue;
            }
            if (!inside) continue;
            token.score = rest_passes && !first ? 1.0 : 0.0;
            token.candidates.clear();
            first = false;
        }
        const auto message =
            MERAK::SRQ::VoiceRecognition::ParseMessage(server::ResultMessage(text, probed).dump());
        return RecordingResult::GetResult(false, message.value_or(MERAK::SRQ::VoiceRecognition::Message{}),
                                          text, true);
    };
    const auto failed = probe(false);
    const auto rest_passing = probe(true);
    std::vector<LeadingH> rules;
    for (std::size_t w = 0; w < failed->orderedWords.size(); ++w) {
        const auto& phonemes = failed->orderedWords[w]->predictedPhonemes;
        const auto& other = rest_passing->orderedWords[w]->predictedPhonemes;
        if (other.size() != phonemes.size()) return {};
        for (std::size_t i = 0; i < phonemes.size(); ++i) {
            // Only each word's first phone failed in the second probe; the rest passed there on their own.
            rules.push_back(!phonemes[i].fail          ? LeadingH::kPasses
                            : i == 0 && !other[i].fail ? LeadingH::kFollowsNext
                                                       : LeadingH::kAsJudged);
        }
    }
    return rules;
}

struct Figures {
    double word_auc = 0.0;
    double utterance_auc = 0.0;
    double own_passing = 0.0; // share of the own transcripts' phones that pass
};

// A candidate model: which features, whether each phone has an offset of its own, and the penalty.
struct Setting {
    std::vector<std::size_t> features; // indexes into kFeatureNames
    bool phones = false;
    double l2 = 1.0;
    std::string name;
};

// A fitted model over standardised features.
struct Model {
    std::vector<double> mean, scale, weights;
};

std::vector<double> Row(const Setting& setting, const Model* model, const server::PhoneEvidence& evidence) {
    const server::Features all = server::FeaturesOf(evidence);
    std::vector<double> row;
    for (std::size_t c = 0; c < setting.features.size(); ++c) {
        const double value = all[setting.features[c]];
        row.push_back(model == nullptr ? value : (value - model->mean[c]) / model->scale[c]);
    }
    if (setting.phones) {
        const auto& phones = server::ModelPhones();
        for (const std::string& phone : phones)
            row.push_back(phone == evidence.phone ? 1.0 : 0.0);
    }
    return row;
}

Model Fit(const Setting& setting, const std::vector<Sample>& samples, const std::vector<int>& folds,
          int left_out) {
    std::vector<std::vector<double>> rows;
    std::vector<int> labels;
    for (const Sample& sample : samples) {
        if (sample.label < 0 || folds[sample.recording] == left_out) continue;
        rows.push_back(Row(setting, nullptr, *sample.judged.evidence));
        labels.push_back(sample.label);
    }
    Model model;
    const std::size_t n = setting.features.size();
    model.mean.assign(n, 0.0);
    model.scale.assign(n, 0.0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < n; ++c)
            model.mean[c] += row[c] / static_cast<double>(rows.size());
    }
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < n; ++c)
            model.scale[c] +=
                (row[c] - model.mean[c]) * (row[c] - model.mean[c]) / static_cast<double>(rows.size());
    }
    for (std::size_t c = 0; c < n; ++c)
        model.scale[c] = std::max(1e-6, std::sqrt(model.scale[c]));
    for (auto& row : rows) {
        for (std::size_t c = 0; c < n; ++c)
            row[c] = (row[c] - model.mean[c]) / model.scale[c];
    }
    model.weights = server::FitLogistic(rows, labels, setting.l2);
    return model;
}

// The figures the evaluation reports when the calibration passes a phone where its score reaches `cut`
// (never without evidence), replaying the app's rule: a phone passes on a score that is not 0 or on
// candidates that hold it. Those stay the settings' unless `withhold` takes the phone out of them where
// the calibration fails it (see server::Withholds).
Figures Simulate(const std::vector<Sample>& samples, const std::vector<double>& scores, const Replay& replay,
                 double cut, const std::vector<char>& included, server::Withholding withhold) {
    const auto& sessions = replay.sessions;
    const std::size_t count = sessions.size();
    // Per recording and session, per key: phones passed and failed.
    std::vector<std::vector<std::vector<std::array<int, 2>>>> tally(count);
    for (std::size_t r = 0; r < count; ++r) {
        tally[r].resize(sessions[r].transcripts.size());
        for (std::size_t s = 0; s < tally[r].size(); ++s)
            tally[r][s].assign(sessions[r].transcripts[s].size(), {0, 0});
    }
    std::vector<char> passes(samples.size(), 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        const bool offered = !server::Withholds(withhold, sample.judged.accent_word, sample.judged.droppable,
                                                sample.judged.breathed) &&
                             sample.judged.offered;
        passes[i] = offered || (sample.judged.evidence && scores[i] >= cut) ? 1 : 0;
    }
    std::size_t own = 0, own_passing = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        if (included[sample.recording] == 0 || replay.unheard[sample.recording] != 0) continue;
        const bool pass =
            passes[i] != 0 || sample.lead == LeadingH::kPasses ||
            (sample.lead == LeadingH::kFollowsNext && i + 1 < samples.size() && passes[i + 1] != 0);
        tally[sample.recording][sample.session][sample.key][pass ? 0 : 1] += 1;
        if (sample.session == kOwn) {
            ++own;
            own_passing += pass ? 1 : 0;
        }
    }
    auto rating = [](const std::array<int, 2>& t) { return t[1] == 0 ? 1.0 : (t[0] < t[1] ? 0.0 : 0.5); };
    auto percent = [](const std::vector<std::array<int, 2>>& keys) {
        int passed = 0, all = 0;
        for (const auto& t : keys) {
            passed += t[0];
            all += t[0] + t[1];
        }
        return all == 0 ? 0.0 : std::nearbyint(100.0 * passed / all);
    };
    std::vector<double> own_percent, impostor_percent, own_rating, replaced_rating;
    for (std::size_t r = 0; r < count; ++r) {
        if (included[r] == 0) continue;
        const std::size_t w = sessions[r].word;
        const bool heard = replay.unheard[r] == 0;
        own_percent.push_back(percent(tally[r][kOwn]));
        impostor_percent.push_back(percent(tally[r][kImpostor]));
        own_rating.push_back(heard ? rating(tally[r][kOwn][w]) : 0.0);
        for (std::size_t s = kFirstReplacement; s < tally[r].size(); ++s)
            replaced_rating.push_back(heard ? rating(tally[r][s][w]) : 0.0);
    }
    Figures figures;
    figures.word_auc = server::AreaUnderCurve(own_rating, replaced_rating);
    figures.utterance_auc = server::AreaUnderCurve(own_percent, impostor_percent);
    figures.own_passing = own == 0 ? 0.0 : static_cast<double>(own_passing) / static_cast<double>(own);
    return figures;
}

// A linear weighing of the features; a phone passes where it reaches 0.
struct Weighing {
    server::Features weights{};
    double bias = 0.0;
    std::vector<double> phone_offsets = std::vector<double>(server::ModelPhones().size(), 0.0);
};

// Each sample's phone as an index into ModelPhones (-1: none).
std::vector<int> PhoneIndexes(const std::vector<Sample>& samples) {
    const auto& phones = server::ModelPhones();
    std::vector<int> indexes(samples.size(), -1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].judged.evidence) continue;
        const auto at = std::find(phones.begin(), phones.end(), samples[i].judged.evidence->phone);
        if (at != phones.end()) indexes[i] = static_cast<int>(at - phones.begin());
    }
    return indexes;
}

// The settings' own judgement as a weighing: their margin over the bar.
Weighing AsWeighing(const server::ScoringSettings& s) {
    Weighing w;
    const auto at = [](std::string_view name) {
        return static_cast<std::size_t>(std::find(kFeatureNames.begin(), kFeatureNames.end(), name) -
                                        kFeatureNames.begin());
    };
    w.weights[at("fit")] = 1.0 - s.word_weight;
    w.weights[at("loop")] = (1.0 - s.word_weight) * s.free_weight;
    w.weights[at("shortfall")] = (1.0 - s.word_weight) * s.duration_weight;
    w.weights[at("word_fit")] = s.word_weight;
    w.weights[at("word_loop")] = s.word_weight * s.free_weight;
    w.weights[at("word_shortfall")] = s.word_weight * s.duration_weight;
    w.weights[at("word_gap")] = s.word_weight * s.loop_weight;
    w.weights[at("squeezed")] = -s.squeezed_margin;
    w.bias = -s.fail_below;
    return w;
}

// What the search weighs: per sample its features and its phone (an index into ModelPhones, -1: none).
struct Evidence {
    std::vector<server::Features> features;
    std::vector<int> phones;
};

std::vector<double> Weigh(const Weighing& w, const std::vector<Sample>& samples, const Evidence& evidence) {
    const auto& features = evidence.features;
    const auto& phones = evidence.phones;
    std::vector<double> scores(samples.size(), -1e9);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].judged.evidence) continue;
        double z = w.bias + (phones[i] >= 0 ? w.phone_offsets[static_cast<std::size_t>(phones[i])] : 0.0);
        for (std::size_t j = 0; j < kFeatureNames.size(); ++j)
            z += w.weights[j] * features[i][j];
        scores[i] = z;
    }
    return scores;
}

// Searches the weights of `free` features and the bias, one at a time from `start`, for the best word
// discrimination over the recordings `included`, with the utterance discrimination and the share of
// own phones passing kept at least at `floor`'s (so learners' correct speech does not fail more often).
Weighing Search(Weighing start, const std::vector<std::size_t>& free, bool phones,
                const std::vector<Sample>& samples, const Evidence& evidence, const Replay& replay,
                const std::vector<char>& included, const Figures& floor, server::Withholding withhold) {
    const auto& features = evidence.features;
    // Steps sized so that each moves a typical phone's margin by about half the support's width.
    std::vector<double> step(kFeatureNames.size() + 1, 4.0);
    for (const std::size_t j : free) {
        double sum = 0.0, squares = 0.0, n = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (!samples[i].judged.evidence || included[samples[i].recording] == 0) continue;
            sum += features[i][j];
            squares += features[i][j] * features[i][j];
            n += 1.0;
        }
        const double spread = n > 1.0 ? std::sqrt(std::max(1e-12, squares / n - (sum / n) * (sum / n))) : 1.0;
        step[j] = 4.0 / std::max(spread, 1e-6);
    }
    auto value = [&](const Weighing& w) {
        const Figures f = Simulate(samples, Weigh(w, samples, evidence), replay, 0.0, included, withhold);
        if (f.utterance_auc < floor.utterance_auc || f.own_passing < floor.own_passing) return -1.0;
        return f.word_auc;
    };
    Weighing best = start;
    double best_value = value(best);
    // Parameters: the free features' weights, the bias, then the phones' offsets.
    const std::size_t bias = kFeatureNames.size();
    std::vector<std::size_t> params = free;
    params.push_back(bias);
    if (phones) {
        for (std::size_t q = 0; q < start.phone_offsets.size(); ++q)
            params.push_back(bias + 1 + q);
    }
    step.resize(bias + 1 + start.phone_offsets.size(), 4.0);
    for (int halving = 0; halving < 6; ++halving) {
        bool moved = true;
        while (moved) {
            moved = false;
            for (const std::size_t p : params) {
                for (const double direction : {1.0, -1.0}) {
                    while (true) {
                        Weighing tried = best;
                        double& weight = p == bias  ? tried.bias
                                         : p > bias ? tried.phone_offsets[p - bias - 1]
                                                    : tried.weights[p];
                        weight += direction * step[p];
                        const double v = value(tried);
                        if (v <= best_value + 1e-9) break;
                        best = tried;
                        best_value = v;
                        moved = true;
                    }
                }
            }
        }
        for (double& size : step)
            size /= 2.0;
    }
    return best;
}

// A weighing as a calibration: its margin read as log-odds at the support's width, passing at 0.
server::ScoreCalibration FromWeighing(const Weighing& w, double width, server::Withholding withhold) {
    server::ScoreCalibration calibration;
    calibration.pass_at = 0.5;
    calibration.withhold = withhold;
    calibration.bias = w.bias / width;
    for (std::size_t j = 0; j < kFeatureNames.size(); ++j)
        calibration.weights[j] = w.weights[j] / width;
    for (std::size_t q = 0; q < w.phone_offsets.size(); ++q)
        calibration.phone_offsets[q] = w.phone_offsets[q] / width;
    return calibration;
}

std::string Line(const std::string& name, const Figures& f) {
    char text[256];
    std::snprintf(text, sizeof text, "%-44s word %.4f  utterance %.4f  own phones passing %.3f", name.c_str(),
                  f.word_auc, f.utterance_auc, f.own_passing);
    return text;
}

} // namespace

int SpeakerFold(const std::string& id, int folds) {
    int speaker = 0;
    for (std::size_t i = 1; i < id.size() && i < 5; ++i)
        speaker = speaker * 10 + (std::isdigit(static_cast<unsigned char>(id[i])) != 0 ? id[i] - '0' : 0);
    return speaker % folds;
}

CalibrationTraining
TrainScoreCalibration(const std::vector<server::EvaluationRecording>& recordings,
                      const MERAK::LQ::Lexicon& lexicon, const server::AccentVariants& variants, int jobs,
                      int folds, const server::SpeakerAdaptation& adaptation, server::Withholding withhold,
                      const std::vector<std::shared_ptr<const server::FrameEnsemble>>& frame_classifiers) {
    Replay replay{server::EvaluationSessions(recordings, lexicon), std::vector<char>(recordings.size(), 0)};
    const auto& sessions = replay.sessions;
    std::vector<std::pair<std::size_t, std::size_t>> runs; // recording, session
    for (std::size_t r = 0; r < sessions.size(); ++r) {
        for (std::size_t s = 0; s < sessions[r].transcripts.size(); ++s)
            runs.emplace_back(r, s);
    }
    std::vector<std::vector<Sample>> judged(runs.size());
    std::vector<std::vector<server::ScoredToken>> streams(runs.size());
    if (!frame_classifiers.empty() && frame_classifiers.size() != static_cast<std::size_t>(folds))
        throw std::invalid_argument("one frame classifier per fold is needed");
    std::vector<int> fold_of(recordings.size());
    for (std::size_t r = 0; r < recordings.size(); ++r)
        fold_of[r] = SpeakerFold(recordings[r].id, folds);
    // One scorer per fold when each fold has a frame classifier of its own; else one for all.
    std::vector<server::UtteranceScorer> scorers;
    for (std::size_t f = 0; f < std::max<std::size_t>(1, frame_classifiers.size()); ++f) {
        server::ScoringSettings heard;
        heard.adaptation = adaptation;
        if (!frame_classifiers.empty()) heard.frames = frame_classifiers[f];
        scorers.emplace_back(heard);
    }
    OnDecoders(runs.size(), jobs, [&](server::PhoneDecoder& decoder, std::size_t k) {
        const auto [r, s] = runs[k];
        const server::UtteranceScorer& scorer =
            scorers[frame_classifiers.empty() ? 0 : static_cast<std::size_t>(fold_of[r])];
        const auto& keys = sessions[r].transcripts[s];
        const std::vector<std::int16_t> audio = AsReceived(recordings[r].samples);
        // The server answers a recording without speech (and the app one too short) with no phones.
        if (s == kOwn) {
            replay.unheard[r] =
                audio.size() < static_cast<std::size_t>(MERAK::LQ::RecordingResult::kMinimumSamples) ||
                        !server::HoldsSpeech(server::ExamineSpeech(audio))
                    ? 1
                    : 0;
        }
        std::string transcript;
        std::vector<std::size_t> key_of_word;
        for (std::size_t key = 0; key < keys.size(); ++key) {
            transcript += (transcript.empty() ? "" : " ") + keys[key];
            std::size_t parts = 0;
            for (std::size_t at = 0; at < keys[key].size();) {
                const std::size_t start = keys[key].find_first_not_of(' ', at);
                if (start == std::string::npos) break;
                const std::size_t end = std::min(keys[key].find(' ', start), keys[key].size());
                ++parts;
                at = end;
            }
            key_of_word.insert(key_of_word.end(), parts, key);
        }
        const auto words = server::ExpectedWords(transcript, lexicon, variants);
        if (words.size() != key_of_word.size()) return;
        std::vector<JudgedPhone> phones;
        streams[k] = scorer.Score(decoder, audio, words, nullptr, &phones);
        for (JudgedPhone& phone : phones)
            judged[k].push_back({r, s, key_of_word[phone.word], std::move(phone), -1});
    });
    // The app's result model is read on this thread alone, as the evaluation reads it.
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::vector<LeadingH> rules =
            LeadingHRules(streams[k], sessions[runs[k].first].transcripts[runs[k].second]);
        if (rules.size() != judged[k].size()) continue;
        for (std::size_t i = 0; i < rules.size(); ++i)
            judged[k][i].lead = rules[i];
    }

    // Labels: the own transcript's phones were said; an impostor's words (those the recording does not
    // hold) and the replaced word's sounds where they differ from the word said were not.
    std::vector<Sample> samples;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const auto [r, s] = runs[k];
        const auto& own_keys = sessions[r].transcripts[kOwn];
        const std::set<std::string> own_words(own_keys.begin(), own_keys.end());
        std::vector<std::string> said; // the own session's phones of the replaced word
        if (s >= kFirstReplacement) {
            const std::size_t own_run = k - s;
            for (const Sample& sample : judged[own_run]) {
                if (sample.key == sessions[r].word)
                    said.push_back(sample.judged.evidence ? sample.judged.evidence->phone : std::string());
            }
        }
        std::size_t at_in_word = 0;
        for (Sample& sample : judged[k]) {
            const bool has = sample.judged.evidence.has_value();
            const std::string& key = sessions[r].transcripts[s][sample.key];
            if (s == kOwn) {
                sample.label = has ? 1 : -1;
            } else if (s == kImpostor) {
                sample.label = has && !own_words.contains(key) ? 0 : -1;
            } else if (sample.key == sessions[r].word) {
                const bool same =
                    at_in_word < said.size() && has && said[at_in_word] == sample.judged.evidence->phone;
                sample.label = has && !same ? 0 : -1;
                ++at_in_word;
            }
            samples.push_back(std::move(sample));
        }
    }
    CalibrationTraining training;
    Evidence evidence{std::vector<server::Features>(samples.size()), PhoneIndexes(samples)};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].judged.evidence)
            evidence.features[i] = server::FeaturesOf(*samples[i].judged.evidence);
    }
    const std::vector<char> everyone(recordings.size(), 1);
    auto all_but = [&](int fold) {
        std::vector<char> included(recordings.size());
        for (std::size_t r = 0; r < recordings.size(); ++r)
            included[r] = fold_of[r] != fold ? 1 : 0;
        return included;
    };
    const Weighing as_settings = AsWeighing(server::ScoringSettings{});
    // The settings alone: what the app makes of their candidates, with no calibration passing anything.
    const std::vector<double> nothing(samples.size(), -1e9);
    auto settings_over = [&](const std::vector<char>& included) {
        return Simulate(samples, nothing, replay, 0.0, included, server::Withholding::kNone);
    };
    const Figures settings = settings_over(everyone);
    training.folds.push_back(Line("the settings' judgement", settings));

    double best_word = -1.0;
    std::function<server::ScoreCalibration()> make_best;
    auto consider = [&](const std::string& name, const Figures& figures,
                        std::function<server::ScoreCalibration()> make) {
        training.folds.push_back(Line(name, figures));
        if (figures.word_auc > best_word) {
            best_word = figures.word_auc;
            training.chosen = name;
            make_best = std::move(make);
        }
    };

    // The settings' weighing searched anew, over the features they weigh and over all of them. Its margin
    // becomes log-odds at the settings' support width, so the support keeps the settings' scale.
    const std::vector<std::size_t> settings_features = {0, 2, 3, 4, 6, 7, 8, 10};
    std::vector<std::size_t> every(kFeatureNames.size());
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = i;
    const double width = server::ScoringSettings{}.support_width;
    struct Searched {
        std::vector<std::size_t> free;
        bool phones;
        std::string name;
    };
    const Searched searched[] = {{settings_features, false, "searched, the settings' features"},
                                 {every, false, "searched, all features"},
                                 {every, true, "searched, all features and phones"}};
    for (const auto& [free, phones, name] : searched) {
        std::vector<double> scores(samples.size(), -1e9);
        for (int f = 0; f < folds; ++f) {
            const auto included = all_but(f);
            const std::vector<double> weighed =
                Weigh(Search(as_settings, free, phones, samples, evidence, replay, included,
                             settings_over(included), withhold),
                      samples, evidence);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (fold_of[samples[i].recording] == f) scores[i] = weighed[i];
            }
        }
        consider(name, Simulate(samples, scores, replay, 0.0, everyone, withhold), [&, free, phones] {
            return FromWeighing(
                Search(as_settings, free, phones, samples, evidence, replay, everyone, settings, withhold),
                width, withhold);
        });
    }

    // Logistic models of whether a phone was said, with pass_at chosen on the folds; then each searched
    // further as the settings were.
    auto weighing_of = [&](const Setting& setting, const Model& model, double pass_at) {
        Weighing w;
        w.bias = width * (model.weights.back() - std::log(pass_at / (1.0 - pass_at)));
        for (std::size_t c = 0; c < setting.features.size(); ++c) {
            w.weights[setting.features[c]] = width * model.weights[c] / model.scale[c];
            w.bias -= width * model.weights[c] * model.mean[c] / model.scale[c];
        }
        if (setting.phones) {
            for (std::size_t q = 0; q < w.phone_offsets.size(); ++q)
                w.phone_offsets[q] = width * model.weights[setting.features.size() + q];
        }
        return w;
    };
    for (const bool phones : {false, true}) {
        const Setting setting{every, phones, 10.0,
                              phones ? "logistic, all features and phones" : "logistic, all features"};
        std::vector<Model> models;
        std::vector<double> scores(samples.size(), -1e9);
        for (int f = 0; f < folds; ++f) {
            models.push_back(Fit(setting, samples, fold_of, f));
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (fold_of[samples[i].recording] != f || !samples[i].judged.evidence) continue;
                scores[i] = server::LogisticLogOdds(
                    models.back().weights, Row(setting, &models.back(), *samples[i].judged.evidence));
            }
        }
        double chosen = 0.5;
        Figures figures;
        bool any = false;
        for (double pass_at = 0.05; pass_at < 0.96; pass_at += 0.025) {
            const Figures tried =
                Simulate(samples, scores, replay, std::log(pass_at / (1.0 - pass_at)), everyone, withhold);
            if (tried.utterance_auc < settings.utterance_auc || tried.own_passing < settings.own_passing)
                continue;
            if (!any || tried.word_auc > figures.word_auc) {
                figures = tried;
                chosen = pass_at;
                any = true;
            }
        }
        if (!any) {
            training.folds.push_back(setting.name + ": no pass_at keeps the settings' other figures");
            continue;
        }
        char name[160];
        std::snprintf(name, sizeof name, "%s, pass_at %.3f", setting.name.c_str(), chosen);
        consider(name, figures, [&, setting, chosen] {
            return FromWeighing(weighing_of(setting, Fit(setting, samples, fold_of, -1), chosen), width,
                                withhold);
        });
        std::vector<double> searched_scores(samples.size(), -1e9);
        for (int f = 0; f < folds; ++f) {
            const auto included = all_but(f);
            const std::vector<double> weighed =
                Weigh(Search(weighing_of(setting, models[static_cast<std::size_t>(f)], chosen), every, phones,
                             samples, evidence, replay, included, settings_over(included), withhold),
                      samples, evidence);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (fold_of[samples[i].recording] == f) searched_scores[i] = weighed[i];
            }
        }
        consider(std::string(name) + ", searched",
                 Simulate(samples, searched_scores, replay, 0.0, everyone, withhold),
                 [&, setting, chosen, phones] {
                     const Weighing start = weighing_of(setting, Fit(setting, samples, fold_of, -1), chosen);
                     return FromWeighing(Search(start, every, phones, samples, evidence, replay, everyone,
                                                settings, withhold),
                                         width, withhold);
                 });
    }
    if (!make_best) throw std::runtime_error("no calibration keeps the settings' utterance discrimination");
    training.calibration = make_best();
    // The chosen calibration over the recordings it was fitted on, as voice-eval judges them with it.
    std::vector<double> fitted(samples.size(), -1e9);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto& judged_evidence = samples[i].judged.evidence;
        if (judged_evidence) fitted[i] = training.calibration.Passes(*judged_evidence) ? 1.0 : -1.0;
    }
    training.fitted =
        Line("the chosen, fitted on all", Simulate(samples, fitted, replay, 0.0, everyone, withhold));
    return training;
}

} // namespace tavimo::cli
