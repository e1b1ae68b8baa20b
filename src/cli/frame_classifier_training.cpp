/*
 * Trains networks that tell a frame's class from its inputs, and measures how often they are
 * right. AlignedFrames labels the frames of recordings, and of any speed or noise copies the
 * caller adds, by aligning them with their own words. TrainFoldFrameClassifiers then has
 * TrainFrameClassifier fit the networks on several threads and MeasureFrames count their hits.
 * Position r means the same recording in the frames, the `included` flags and the fold table, so
 * its order must hold from step to step. Tasks write only to slots of their own, so the number of
 * threads does not change the result.
 */
#include "cli/frame_classifier_training.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "cli/decoder_pool.h"
#include "cli/score_calibration_training.h"
#include "engine/audio_file.h"
#include "server/expected_words.h"
#include "server/phone_decoder.h"
#include "server/utterance_scorer.h"

namespace tavimo::cli {
namespace {

// A uniform number in [0, 1) from the generator's raw output: the standard distributions may differ
// between libraries, and the classifier must come out the same everywhere.
float Uniform(std::mt19937& random) {
    // 24 of the 32 bits are kept because a float holds 24 bits exactly: the largest draw gives
    // 16777215 / 16777216, where more bits could round up to 1.
    return static_cast<float>(random() >> 8) * (1.0F / 16777216.0F);
}

// One frame to learn from.
struct Example {
    // Positions in the recordings handed to training and in that recording's frames. Only these
    // pairs are shuffled; the inputs stay where they are.
    std::uint32_t recording;
    std::uint32_t frame;
};

// Adam's running moments of one parameter array.
struct Moments {
    // Running averages of the gradient and of its square, one per parameter. They start at 0 and
    // so run low at first, which the corrections in Step make up for.
    std::vector<float> first, second;
    explicit Moments(std::size_t size) : first(size, 0.0F), second(size, 0.0F) {}
};

constexpr float kBeta1 = 0.9F;
constexpr float kBeta2 = 0.999F;
// Keeps the division in Step finite for a parameter whose gradient has been 0 so far, such as a
// weight from an input that is 0.
constexpr float kEpsilon = 1e-8F;

// One Adam update in place; the three arrays must be of one length and the corrections above 0. On
// the first step a gradient g leaves 0.1 g in `first`, and dividing by the correction 0.1 gives g
// back. The square works out the same way, so the parameter moves by about `rate` whatever the
// size of g.
void Step(std::vector<float>& parameters, const std::vector<float>& gradient, Moments& moments, float rate,
          float correction1, float correction2) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        moments.first[i] = kBeta1 * moments.first[i] + (1.0F - kBeta1) * gradient[i];
        moments.second[i] = kBeta2 * moments.second[i] + (1.0F - kBeta2) * gradient[i] * gradient[i];
        const float m = moments.first[i] / correction1;
        const float v = moments.second[i] / correction2;
        parameters[i] -= rate * m / (std::sqrt(v) + kEpsilon);
    }
}

} // namespace

// Recording r fills only out[r], so the threads need no lock, and the result keeps the order of
// `recordings` whichever thread finishes first.
std::vector<FrameRecording> AlignedFrames(const std::vector<server::EvaluationRecording>& recordings,
                                          const MERAK::LQ::Lexicon& lexicon,
                                          const server::AccentVariants& variants, int jobs,
                                          const server::SpeakerAdaptation& adaptation,
                                          const server::FrameClassifier::Shape& shape) {
    server::ScoringSettings settings;
    settings.adaptation = adaptation;
    const server::UtteranceScorer scorer(settings);
    const auto& phones = server::ModelPhones();
    std::vector<FrameRecording> out(recordings.size());
    OnDecoders(recordings.size(), jobs, [&](server::PhoneDecoder& decoder, std::size_t r) {
        const auto words = server::ExpectedWords(server::JoinKeys(recordings[r].keys), lexicon, variants);
        const server::Hearing hearing = decoder.Listen(AsReceived(recordings[r].samples), adaptation);
        FrameRecording& frames = out[r];
        frames.frames = hearing.scores.Frames();
        frames.inputs = server::FrameInputs(hearing, decoder.Model(), shape);
        // Frames no segment covers keep -1, and so does a whole recording whose alignment comes
        // back empty. Training and measuring both skip such frames.
        frames.labels.assign(static_cast<std::size_t>(frames.frames), -1);
        for (const server::DecodedSegment& segment : decoder.Align(hearing, scorer.AlignmentGrammar(words))) {
            int label = server::SilenceClass();
            if (segment.word != server::kSilence) {
                const auto at = std::find(phones.begin(), phones.end(), segment.word);
                // A segment that is neither silence nor one of the model's phones leaves its
                // frames unlabelled. A phone's label is its position in ModelPhones, so a
                // classifier only fits the phone order it was trained with.
                if (at == phones.end()) continue;
                label = static_cast<int>(at - phones.begin());
            }
            // last_frame is itself part of the segment. The bounds keep the writes inside
            // `labels`: with 100 frames, a segment from 95 to 102 labels 95 to 99.
            for (int t = std::max(0, segment.first_frame); t <= segment.last_frame && t < frames.frames; ++t)
                frames.labels[static_cast<std::size_t>(t)] = label;
        }
    });
    return out;
}

std::vector<server::EvaluationRecording>
SpeedCopies(const std::vector<server::EvaluationRecording>& recordings, const std::vector<double>& speeds) {
    std::vector<server::EvaluationRecording> copies;
    copies.reserve(recordings.size() * speeds.size());
    for (const double speed : speeds) {
        // The speeds must stay the outer loop for the copies to keep the promised order: with 10
        // recordings and two speeds, copy 13 is recording 3 at the second speed.
        for (const server::EvaluationRecording& recording : recordings)
            copies.push_back({recording.id, recording.keys, engine::ChangeSpeed(recording.samples, speed)});
    }
    return copies;
}

std::vector<server::EvaluationRecording>
NoisyCopies(const std::vector<server::EvaluationRecording>& recordings, const std::vector<double>& ratios) {
    std::vector<server::EvaluationRecording> copies;
    copies.reserve(recordings.size() * ratios.size());
    // One generator runs through all the copies, so the noise in a copy also depends on the ratios
    // and recordings before it. Adding one at the front changes the noise of those that follow.
    std::mt19937 random(1);
    for (const double ratio : ratios) {
        for (const server::EvaluationRecording& recording : recordings) {
            double power = 0.0;
            for (const float sample : recording.samples)
                power += static_cast<double>(sample) * sample;
            // The floor of 1 spares an empty recording a division of 0 by 0. For a mean power of
            // 0.01 and a ratio of 10 the noise gets a power of 0.001, hence a spread of about
            // 0.055.
            power /= static_cast<double>(std::max<std::size_t>(1, recording.samples.size()));
            // Uniform noise of spread s has power s^2 / 3.
            const auto spread = static_cast<float>(std::sqrt(3.0 * power * std::pow(10.0, -ratio / 10.0)));
            server::EvaluationRecording copy{recording.id, recording.keys, recording.samples};
            // The draw is mapped from [0, 1) to [-1, 1) before it is scaled. A silent recording
            // has a spread of 0 and stays silent; loud samples are cut at full scale.
            for (float& sample : copy.samples)
                sample = std::clamp(sample + (2.0F * Uniform(random) - 1.0F) * spread, -1.0F, 1.0F);
            copies.push_back(std::move(copy));
        }
    }
    return copies;
}

server::FrameClassifier TrainFrameClassifier(const std::vector<FrameRecording>& recordings,
                                             const std::vector<char>& included,
                                             const FrameTraining& training) {
    using Layer = server::FrameClassifier::Layer;
    server::FrameClassifier classifier(training.shape);
    const int classes = server::FrameClasses();
    const int per_frame = classifier.InputsPerFrame();
    std::vector<Example> examples;
    std::vector<double> sum(static_cast<std::size_t>(per_frame), 0.0),
        square(static_cast<std::size_t>(per_frame), 0.0);
    for (std::size_t r = 0; r < recordings.size(); ++r) {
        if (included[r] == 0) continue;
        const FrameRecording& recording = recordings[r];
        // Checked before the inputs are read below, where the index relies on `per_frame` values
        // for every frame.
        if (recording.inputs.size() != static_cast<std::size_t>(recording.frames) * per_frame)
            throw std::runtime_error("the frames to train on do not hold " + std::to_string(per_frame) +
                                     " inputs each");
        for (int t = 0; t < recording.frames; ++t) {
            // Unlabelled frames give no example and do not count towards the mean and scale
            // either.
            if (recording.labels[static_cast<std::size_t>(t)] < 0) continue;
            examples.push_back({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(t)});
            for (int c = 0; c < per_frame; ++c) {
                const double value = recording.inputs[static_cast<std::size_t>(t) * per_frame + c];
                sum[static_cast<std::size_t>(c)] += value;
                square[static_cast<std::size_t>(c)] += value * value;
            }
        }
    }
    if (examples.empty()) throw std::runtime_error("no aligned frames to train the frame classifier on");
    const auto count = static_cast<double>(examples.size());
    // The variance is the mean of the squares less the square of the mean: values 1 and 3 give 10
    // / 2 - 4 = 1. Rounding can push that just below 0, so the inner floor guards the root. The
    // outer one keeps the scale of an input that does not vary above 0.
    for (std::size_t c = 0; c < sum.size(); ++c) {
        const double mean = sum[c] / count;
        classifier.mean[c] = static_cast<float>(mean);
        classifier.scale[c] =
            static_cast<float>(std::max(1e-3, std::sqrt(std::max(0.0, square[c] / count - mean * mean))));
    }

    // The weights, the shuffles and the dropout draw from this one generator in turn. A draw
    // added, removed or moved changes the trained classifier, even with the same seed.
    std::mt19937 random(training.seed);
    const std::size_t layers = classifier.layers.size();
    for (std::size_t l = 0; l < layers; ++l) {
        Layer& layer = classifier.layers[l];
        // Rectified units start with weights of the variance that keeps their outputs' scale; the
        // classes' with weights that keep the logits' as well.
        const float range = l + 1 < layers ? std::sqrt(6.0F / static_cast<float>(layer.inputs))
                                           : std::sqrt(6.0F / static_cast<float>(layer.inputs + layer.units));
        // Uniform weights within r of 0 have variance r^2 / 3, here 2 / inputs for a hidden layer:
        // 150 inputs give r = 0.2. The biases stay as the constructor left them.
        for (float& weight : layer.weights)
            weight = (2.0F * Uniform(random) - 1.0F) * range;
    }

    // Copied for the sizes alone; the values are cleared before each batch.
    std::vector<Layer> gradient = classifier.layers;
    std::vector<Moments> weight_moments, bias_moments;
    for (const Layer& layer : classifier.layers) {
        weight_moments.emplace_back(layer.weights.size());
        bias_moments.emplace_back(layer.bias.size());
    }
    const int inputs = classifier.Inputs();
    std::vector<float> input(static_cast<std::size_t>(inputs));
    std::vector<float> units(static_cast<std::size_t>(classifier.Units()));
    // Each layer's units' gradient of the loss, the same layout as `units`.
    std::vector<float> deltas(units.size());
    // Each hidden unit's factor in the frame learnt from: 0 when dropped, 1 / (1 - dropout) when kept;
    // the classes' stay 1.
    std::vector<float> keep(units.size(), 1.0F);
    // Staying below 1 keeps 1 / (1 - dropout) finite: at 0.9 a kept unit counts tenfold.
    const float dropout = std::clamp(training.dropout, 0.0F, 0.9F);
    const std::size_t hidden_units = units.size() - static_cast<std::size_t>(classes);
    // Where each layer's outputs start in `units`, the classes' coming last. Layers of 64, 64 and
    // 40 units start at 0, 64 and 128, and the first 128 are the hidden units that dropout may
    // touch.
    std::vector<std::size_t> offsets(layers, 0);
    for (std::size_t l = 1; l < layers; ++l)
        offsets[l] = offsets[l - 1] + static_cast<std::size_t>(classifier.layers[l - 1].units);
    // At least 1, as a batch of 0 would divide by zero on the next line and never move the loop
    // over the examples on.
    const std::size_t batch = static_cast<std::size_t>(std::max(1, training.batch));
    // Rounded up to count a short last batch: 1000 examples in batches of 128 make 8 steps, the
    // last of 104.
    const std::size_t steps_per_epoch = (examples.size() + batch - 1) / batch;
    const double total_steps = static_cast<double>(steps_per_epoch) * std::max(1, training.epochs);
    std::size_t step = 0;
    float correction1 = 1.0F, correction2 = 1.0F;
    for (int epoch = 0; epoch < training.epochs; ++epoch) {
        // Swaps each place, from the end down, with a random one at or before it. std::shuffle may
        // order differently between libraries, which would break the promise of the same
        // classifier everywhere. Each epoch shuffles the order the one before it left.
        for (std::size_t i = examples.size(); i > 1; --i)
            std::swap(examples[i - 1], examples[random() % i]);
        for (std::size_t from = 0; from < examples.size(); from += batch) {
            const std::size_t to = std::min(examples.size(), from + batch);
            // Makes the gradient a mean over the frames really in the batch, so a short last batch
            // does not take a smaller step for its size.
            const float share = 1.0F / static_cast<float>(to - from);
            for (Layer& layer : gradient) {
                std::fill(layer.weights.begin(), layer.weights.end(), 0.0F);
                std::fill(layer.bias.begin(), layer.bias.end(), 0.0F);
            }
            for (std::size_t k = from; k < to; ++k) {
                const FrameRecording& recording = recordings[examples[k].recording];
                const auto t = static_cast<int>(examples[k].frame);
                classifier.Input(recording.inputs, recording.frames, t, input.data());
                // Every frame gets a fresh choice of dropped units. At a dropout of 0.25 a kept
                // unit counts 4/3, so the expected output stays the same as with all units in use.
                // Without dropout nothing is drawn.
                if (dropout > 0.0F) {
                    for (std::size_t u = 0; u < hidden_units; ++u)
                        keep[u] = Uniform(random) < dropout ? 0.0F : 1.0F / (1.0F - dropout);
                }
                classifier.Forward(input.data(), units.data(), dropout > 0.0F ? keep.data() : nullptr);
                // The cross-entropy's gradient at the logits: the chances less the frame's own class.
                const float* logits = units.data() + offsets.back();
                float* delta = deltas.data() + offsets.back();
                // Taking off the largest logit leaves the chances as they are but makes the
                // greatest power exp(0) = 1. Large logits then cannot overflow, and `total` is at
                // least 1.
                const float largest = *std::max_element(logits, logits + classes);
                float total = 0.0F;
                for (int c = 0; c < classes; ++c) {
                    delta[c] = std::exp(logits[c] - largest);
                    total += delta[c];
                }
                for (int c = 0; c < classes; ++c)
                    delta[c] = delta[c] / total * share;
                // With chances of 0.7, 0.2 and 0.1 and the first class right, the gradient is
                // -0.3, 0.2 and 0.1 times `share`: the right logit is pushed up and the others
                // down.
                delta[recording.labels[static_cast<std::size_t>(t)]] -= share;
                // Back from the classes to the first layer; a unit at 0 passes nothing back.
                for (std::size_t l = layers; l-- > 0;) {
                    const Layer& layer = classifier.layers[l];
                    Layer& step_of = gradient[l];
                    const float* out_delta = deltas.data() + offsets[l];
                    const float* in = l == 0 ? input.data() : units.data() + offsets[l - 1];
                    // The first layer reads the frame's inputs, which are not learnt, so nothing
                    // is passed further back from it.
                    float* in_delta = l == 0 ? nullptr : deltas.data() + offsets[l - 1];
                    for (int u = 0; u < layer.units; ++u)
                        step_of.bias[static_cast<std::size_t>(u)] += out_delta[u];
                    for (int i = 0; i < layer.inputs; ++i) {
                        const float x = in[i];
                        if (x == 0.0F) {
                            // `deltas` still holds the values of the frame before, so a skipped
                            // unit must be set to 0 here or the layer below would learn from a
                            // stale gradient. Skipping the rest loses nothing, as the weights'
                            // gradient is a multiple of x.
                            if (in_delta != nullptr) in_delta[i] = 0.0F;
                            continue;
                        }
                        // Weights lie input by input: the one from input i to unit u is at i *
                        // units + u. The inner loops thus run over neighbouring values.
                        float* weight_step =
                            step_of.weights.data() + static_cast<std::size_t>(i) * layer.units;
                        for (int u = 0; u < layer.units; ++u)
                            weight_step[u] += x * out_delta[u];
                        if (in_delta == nullptr) continue;
                        const float* weights =
                            layer.weights.data() + static_cast<std::size_t>(i) * layer.units;
                        float back = 0.0F;
                        for (int u = 0; u < layer.units; ++u)
                            back += weights[u] * out_delta[u];
                        // The unit's output was multiplied by this factor on the way forward, so
                        // its gradient is as well. Dropped units put out 0 and were already
                        // skipped above.
                        in_delta[i] = back * keep[offsets[l - 1] + static_cast<std::size_t>(i)];
                    }
                }
            }
            // The step count and the powers of the betas must move on before the updates: after
            // the first step correction1 is 0.9 and Step divides by 0.1, where an unchanged 1
            // would make it divide by 0.
            ++step;
            correction1 *= kBeta1;
            correction2 *= kBeta2;
            // Counted from step - 1, so the first step runs at the full rate. Over 100 steps the
            // last runs at 1 - 0.9 * 0.99 = 0.109 of it.
            const auto rate = static_cast<float>(training.learning_rate *
                                                 (1.0 - 0.9 * static_cast<double>(step - 1) / total_steps));
            for (std::size_t l = 0; l < layers; ++l) {
                Step(classifier.layers[l].weights, gradient[l].weights, weight_moments[l], rate,
                     1.0F - correction1, 1.0F - correction2);
                Step(classifier.layers[l].bias, gradient[l].bias, bias_moments[l], rate, 1.0F - correction1,
                     1.0F - correction2);
            }
        }
    }
    return classifier;
}

// Both guesses are judged on the same frames, so their counts compare directly: the greatest log
// chance for the classifier and the least evidence for the acoustic model. On a tie either takes
// the lowest class number.
FrameAccuracy MeasureFrames(const server::FrameEnsemble& classifier,
                            const std::vector<FrameRecording>& recordings,
                            const std::vector<char>& included) {
    const int classes = server::FrameClasses();
    FrameAccuracy accuracy;
    for (std::size_t r = 0; r < recordings.size(); ++r) {
        if (included[r] == 0) continue;
        const FrameRecording& recording = recordings[r];
        const std::vector<float> chances = classifier.LogPosteriors(recording.inputs, recording.frames);
        // Taken from the first network, as all of them are given the same inputs.
        const int per_frame = classifier.Networks().front().InputsPerFrame();
        for (int t = 0; t < recording.frames; ++t) {
            const int label = recording.labels[static_cast<std::size_t>(t)];
            if (label < 0) continue;
            // The chances lie frame by frame, one per class: with 40 classes, those of frame 3
            // start at 120.
            const auto at = static_cast<std::size_t>(t) * classes;
            const auto likeliest =
                std::max_element(chances.begin() + static_cast<std::ptrdiff_t>(at),
                                 chances.begin() + static_cast<std::ptrdiff_t>(at + classes)) -
                (chances.begin() + static_cast<std::ptrdiff_t>(at));
            // The evidence leads each frame's inputs.
            const auto evidence = recording.inputs.begin() + static_cast<std::ptrdiff_t>(t) * per_frame;
            const auto nearest = std::min_element(evidence, evidence + classes) - evidence;
            const bool speech = label != server::SilenceClass();
            ++accuracy.frames;
            accuracy.speech_frames += speech ? 1 : 0;
            if (likeliest == label) {
                ++accuracy.classifier_right;
                accuracy.classifier_right_in_speech += speech ? 1 : 0;
            }
            if (nearest == label) {
                ++accuracy.model_right;
                accuracy.model_right_in_speech += speech ? 1 : 0;
            }
        }
    }
    return accuracy;
}

// Works in three stages that must keep this order: train all the networks, gather them into one
// ensemble per classifier, then measure the ensembles of the folds. An exception in a training or
// measuring task reaches the caller only after that stage's threads have joined.
FoldFrameClassifiers TrainFoldFrameClassifiers(const std::vector<server::EvaluationRecording>& recordings,
                                               const std::vector<FrameRecording>& frames, int folds,
                                               const FrameTraining& training,
                                               const FrameEnsembling& ensembling, int jobs) {
    // The empty case is tested first because the remainder by 0 is undefined. With 10 recordings,
    // 30 entries of frames pass and 25 are refused.
    if (recordings.empty() || frames.size() % recordings.size() != 0)
        throw std::runtime_error("the frames to train on are not whole copies of the recordings");
    // A copy takes the fold of the recording it was made from, so no classifier learns from a copy
    // of a speaker it is later measured on.
    std::vector<int> fold_of(frames.size());
    for (std::size_t r = 0; r < frames.size(); ++r)
        fold_of[r] = SpeakerFold(recordings[r % recordings.size()].id, folds);
    // Fold f leaves its speakers out; the last is fitted on everyone.
    const int count = folds + 1;
    // One row per classifier and one flag per entry of `frames`. With 4 folds, rows 0 to 3 each
    // leave out the fold of their number and row 4 keeps all its flags at 1.
    std::vector<std::vector<char>> included(static_cast<std::size_t>(count),
                                            std::vector<char>(frames.size(), 1));
    for (int f = 0; f < folds; ++f) {
        for (std::size_t r = 0; r < frames.size(); ++r)
            included[static_cast<std::size_t>(f)][r] = fold_of[r] != f ? 1 : 0;
    }
    // Every network of every classifier is trained on its own, the next one taken by whichever thread is
    // free; network n of each learns from seed training.seed + n.
    const int networks = std::max(1, ensembling.networks);
    // A slot stays empty until its task fills it. Slot k belongs to network k % networks of
    // classifier k / networks: with 3 networks, slot 7 is network 1 of classifier 2.
    std::vector<std::optional<server::FrameClassifier>> learnt(static_cast<std::size_t>(count * networks));
    std::vector<std::string> failures(learnt.size());
    std::atomic<std::size_t> next{0};
    // Runs task(k) for each k below failures.size(), so `failures` must be sized and `next` set to
    // 0 beforehand. Unlike OnDecoders it carries on after a failure, and then throws the one with
    // the lowest k, whichever came first in time.
    auto work = [&](auto&& task) {
        std::vector<std::thread> threads;
        for (int j = 0; j < std::max(1, jobs); ++j) {
            threads.emplace_back([&] {
                for (std::size_t k = next++; k < failures.size(); k = next++) {
                    try {
                        task(k);
                    } catch (const std::exception& error) {
                        failures[k] = error.what();
                    }
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        for (const std::string& failure : failures) {
            if (!failure.empty()) throw std::runtime_error(failure);
        }
    };
    work([&](std::size_t k) {
        FrameTraining own = training;
        own.seed = training.seed + static_cast<std::uint32_t>(k % static_cast<std::size_t>(networks));
        learnt[k] = TrainFrameClassifier(frames, included[k / static_cast<std::size_t>(networks)], own);
    });
    std::vector<std::shared_ptr<const server::FrameEnsemble>> trained;
    for (int c = 0; c < count; ++c) {
        std::vector<server::FrameClassifier> members;
        // Every slot is filled by now, as `work` would have thrown otherwise. Moving empties the
        // slots, which are not read again.
        for (int n = 0; n < networks; ++n)
            members.push_back(std::move(*learnt[static_cast<std::size_t>(c * networks + n)]));
        trained.push_back(std::make_shared<const server::FrameEnsemble>(std::move(members), ensembling.mean));
    }
    // Counted on the recordings themselves, not their copies.
    std::vector<FrameAccuracy> held_out(static_cast<std::size_t>(folds)), fitted(held_out.size());
    // Both need resetting for the second run: `next` is already past the end, so without this no
    // fold would be measured, and the size of `failures` sets the number of tasks.
    failures.assign(held_out.size(), std::string());
    next = 0;
    work([&](std::size_t f) {
        // MeasureFrames reads a flag for every entry of `frames`, so both lists have the full
        // length; the copies, beyond the recordings, keep 0. `own` marks the speakers held out of
        // fold f.
        std::vector<char> own(frames.size(), 0), learnt_from(frames.size(), 0);
        for (std::size_t r = 0; r < recordings.size(); ++r) {
            own[r] = included[f][r] == 0 ? 1 : 0;
            learnt_from[r] = included[f][r];
        }
        held_out[f] = MeasureFrames(*trained[f], frames, own);
        fitted[f] = MeasureFrames(*trained[f], frames, learnt_from);
    });
    // Adds up counts instead of averaging shares, so folds weigh by their frames: 9 of 10 and 10
    // of 90 right make 19 of 100, not the 0.506 their shares average to.
    auto summed = [](const std::vector<FrameAccuracy>& parts) {
        FrameAccuracy sum;
        for (const FrameAccuracy& part : parts) {
            sum.frames += part.frames;
            sum.classifier_right += part.classifier_right;
            sum.model_right += part.model_right;
            sum.speech_frames += part.speech_frames;
            sum.classifier_right_in_speech += part.classifier_right_in_speech;
            sum.model_right_in_speech += part.model_right_in_speech;
        }
        return sum;
    };
    // With no frames counted, the share reads 0 instead of dividing by zero.
    auto share = [](std::size_t part, std::size_t whole) {
        return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
    };
    const FrameAccuracy sum = summed(held_out);
    const FrameAccuracy own = summed(fitted);
    // snprintf cuts the text at this size, so a longer report needs a larger buffer.
    char line[320];
    std::snprintf(line, sizeof line,
                  "frames of held-out speakers, class right: classifier %.3f, acoustic model's best %.3f "
                  "(%zu frames); speech frames %.3f against %.3f (%zu); on the frames it learnt from %.3f, "
                  "speech %.3f",
                  share(sum.classifier_right, sum.frames), share(sum.model_right, sum.frames), sum.frames,
                  share(sum.classifier_right_in_speech, sum.speech_frames),
                  share(sum.model_right_in_speech, sum.speech_frames), sum.speech_frames,
                  share(own.classifier_right, own.frames),
                  share(own.classifier_right_in_speech, own.speech_frames));
    FoldFrameClassifiers out;
    out.report.emplace_back(line);
    // The classifier fitted on everyone is the last one and has to be taken before pop_back drops
    // it. What remains lines up with the folds: folds[f] has not heard the speakers of fold f.
    out.all = trained.back();
    trained.pop_back();
    out.folds = std::move(trained);
    return out;
}

} // namespace tavimo::cli
