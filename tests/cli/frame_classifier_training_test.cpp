// The frame classifier's training: on frames whose nearest class says nothing, it must learn what does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cli/frame_classifier_training.h"
#include "cli/score_calibration_training.h"
#include "server/frame_classifier.h"

namespace tavimo::cli {
namespace {

// Two sounds, labelled as classes 5 and 12. In both, classes 5 and 12 lie equally near the frame's best
// (which of the two is nearer is noise), so the acoustic model's best is right about half the time; only
// one input tells them apart, near in the first sound and far in the second: class 20's evidence, as a
// third phone's model fitting one of two similar sounds would, or with `cepstra` the last of that many
// features of the front end (the others noise, class 20 as far off as the rest). Every other class is
// far off.
std::vector<FrameRecording> TwoSounds(int recordings, std::uint32_t seed, int cepstra) {
    const int classes = server::FrameClasses();
    const int per_frame = classes + cepstra;
    std::uint32_t state = seed;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0F;
    };
    std::vector<FrameRecording> out;
    for (int r = 0; r < recordings; ++r) {
        FrameRecording recording;
        recording.frames = 60;
        recording.inputs.assign(static_cast<std::size_t>(recording.frames) * per_frame, 0.0F);
        for (int t = 0; t < recording.frames; ++t) {
            const bool first = (t / 6 + r) % 2 == 0; // runs of six frames of each sound
            float* frame = recording.inputs.data() + static_cast<std::size_t>(t) * per_frame;
            for (int c = 0; c < classes; ++c)
                frame[c] = 800.0F + 200.0F * noise();
            const bool five_nearer = noise() < 0.5F;
            frame[5] = five_nearer ? 0.0F : 30.0F * noise();
            frame[12] = five_nearer ? 30.0F * noise() : 0.0F;
            const float telling = first ? 100.0F + 100.0F * noise() : 500.0F + 100.0F * noise();
            if (cepstra == 0) {
                frame[20] = telling;
            } else {
                for (int d = 0; d < cepstra; ++d)
                    frame[classes + d] = noise() - 0.5F;
                frame[per_frame - 1] = telling / 100.0F;
            }
            recording.labels.push_back(first ? 5 : 12);
        }
        recording.labels[0] = -1; // an unlabelled frame is not learnt from
        out.push_back(std::move(recording));
    }
    return out;
}

TEST(FrameClassifierTrainingTest, LearnsToTellTwoSoundsApartWhereTheNearestClassCannot) {
    struct Case {
        int cepstra;
        std::vector<int> hidden;
        float dropout;
    };
    // From the evidence through one layer, and from a feature through two, dropping a fifth of the units.
    for (const Case& shape : {Case{0, {16}, 0.0F}, Case{3, {16, 8}, 0.2F}}) {
        SCOPED_TRACE(shape.cepstra);
        const auto recordings = TwoSounds(40, 7, shape.cepstra);
        // The first 30 recordings train; the last 10 are held out.
        std::vector<char> train(recordings.size(), 0), held_out(recordings.size(), 0);
        for (std::size_t r = 0; r < recordings.size(); ++r)
            (r < 30 ? train : held_out)[r] = 1;
        FrameTraining training;
        training.shape = {1, shape.hidden, shape.cepstra};
        training.epochs = 20;
        training.batch = 32;
        training.dropout = shape.dropout;
        const server::FrameClassifier classifier = TrainFrameClassifier(recordings, train, training);
        const FrameAccuracy accuracy =
            MeasureFrames(server::FrameEnsemble({classifier}), recordings, held_out);
        EXPECT_EQ(accuracy.frames, 10u * 59u);
        EXPECT_EQ(accuracy.speech_frames, accuracy.frames);
        EXPECT_GT(accuracy.classifier_right, accuracy.frames * 97 / 100);
        EXPECT_GT(accuracy.model_right, accuracy.frames * 35 / 100);
        EXPECT_LT(accuracy.model_right, accuracy.frames * 65 / 100);
        // The same frames and settings give the same file; another seed another network.
        EXPECT_EQ(TrainFrameClassifier(recordings, train, training).ToText(), classifier.ToText());
        FrameTraining reseeded = training;
        reseeded.seed = 2;
        EXPECT_NE(TrainFrameClassifier(recordings, train, reseeded).ToText(), classifier.ToText());
        // What it writes reads back as the same network.
        EXPECT_EQ(server::FrameClassifier::Parse(classifier.ToText()).ToText(), classifier.ToText());
        // Nothing labelled to learn from is a fault, not an empty network; so are frames of another size.
        EXPECT_THROW(TrainFrameClassifier(recordings, std::vector<char>(recordings.size(), 0), training),
                     std::runtime_error);
        FrameTraining other = training;
        other.shape.cepstra = shape.cepstra + 1;
        EXPECT_THROW(TrainFrameClassifier(recordings, train, other), std::runtime_error);
    }
}

TEST(FrameClassifierTrainingTest, CopiesOfARecordingAreLearntOnlyInItsSpeakersFolds) {
    // Four speakers of two recordings each, every recording once more as a copy after them.
    std::vector<server::EvaluationRecording> recordings;
    for (int r = 0; r < 8; ++r)
        recordings.push_back({"s000" + std::to_string(r / 2) + "-" + std::to_string(r), {"HOUSE"}, {}});
    const auto frames = TwoSounds(16, 3, 0);
    FrameTraining training;
    training.shape = {1, {8}, 0};
    training.epochs = 2;
    const int folds = 2;
    const FoldFrameClassifiers trained =
        TrainFoldFrameClassifiers(recordings, frames, folds, training, {}, 3);
    ASSERT_EQ(trained.folds.size(), 2u);
    for (int f = 0; f < folds; ++f) {
        std::vector<char> others(frames.size());
        for (std::size_t r = 0; r < frames.size(); ++r)
            others[r] = SpeakerFold(recordings[r % recordings.size()].id, folds) != f ? 1 : 0;
        EXPECT_EQ(trained.folds[static_cast<std::size_t>(f)]->ToText(),
                  TrainFrameClassifier(frames, others, training).ToText())
            << f;
    }
    EXPECT_EQ(trained.all->ToText(),
              TrainFrameClassifier(frames, std::vector<char>(16, 1), training).ToText());
    // The accuracy is the recordings' own: 8 of 59 labelled frames each, held out once.
    ASSERT_EQ(trained.report.size(), 1u);
    EXPECT_NE(trained.report[0].find("(472 frames)"), std::string::npos) << trained.report[0];
    // An ensemble's networks are those trainings again, each from its own seed.
    FrameTraining reseeded = training;
    reseeded.seed = training.seed + 1;
    const FoldFrameClassifiers pairs = TrainFoldFrameClassifiers(
        recordings, frames, folds, training, {2, server::FrameEnsemble::Mean::kChances}, 2);
    ASSERT_EQ(pairs.all->Networks().size(), 2u);
    EXPECT_EQ(pairs.all->Averaging(), server::FrameEnsemble::Mean::kChances);
    EXPECT_EQ(pairs.all->Networks()[0].ToText(), trained.all->ToText());
    EXPECT_EQ(pairs.all->Networks()[1].ToText(),
              TrainFrameClassifier(frames, std::vector<char>(16, 1), reseeded).ToText());
    EXPECT_EQ(pairs.folds[1]->Networks()[0].ToText(), trained.folds[1]->ToText());
    // Frames that are not whole copies of the recordings say so.
    const std::vector<FrameRecording> partial(frames.begin(), frames.begin() + 12);
    EXPECT_THROW(TrainFoldFrameClassifiers(recordings, partial, folds, training, {}, 1), std::runtime_error);
}

TEST(FrameClassifierTrainingTest, SpeedCopiesKeepTheirRecordingsWordsSpeedAfterSpeed) {
    const std::vector<server::EvaluationRecording> recordings{
        {"s0001-a", {"HOUSE"}, std::vector<float>(16000, 0.1F)},
        {"s0002-b", {"THE", "CAT"}, std::vector<float>(8000, -0.1F)}};
    const auto copies = SpeedCopies(recordings, {0.8, 1.25});
    ASSERT_EQ(copies.size(), 4u);
    const std::size_t lengths[] = {20000, 10000, 12800, 6400};
    for (std::size_t k = 0; k < copies.size(); ++k) {
        EXPECT_EQ(copies[k].id, recordings[k % 2].id);
        EXPECT_EQ(copies[k].keys, recordings[k % 2].keys);
        EXPECT_NEAR(static_cast<double>(copies[k].samples.size()), static_cast<double>(lengths[k]), 2.0) << k;
    }
    EXPECT_TRUE(SpeedCopies(recordings, {}).empty());
}

TEST(FrameClassifierTrainingTest, NoisyCopiesAddNoiseAtTheirRatioUnderEachRecordingsPower) {
    std::vector<float> loud(16000), quiet(16000);
    for (std::size_t i = 0; i < loud.size(); ++i) {
        loud[i] = 0.5F * std::sin(0.05F * static_cast<float>(i));
        quiet[i] = loud[i] / 50.0F;
    }
    const std::vector<server::EvaluationRecording> recordings{{"s0001-a", {"HOUSE"}, loud},
                                                              {"s0002-b", {"THE", "CAT"}, quiet}};
    const auto copies = NoisyCopies(recordings, {10.0, 30.0});
    ASSERT_EQ(copies.size(), 4u);
    for (std::size_t k = 0; k < copies.size(); ++k) {
        const auto& original = recordings[k % 2].samples;
        EXPECT_EQ(copies[k].id, recordings[k % 2].id);
        EXPECT_EQ(copies[k].keys, recordings[k % 2].keys);
        ASSERT_EQ(copies[k].samples.size(), original.size());
        double signal = 0.0, noise = 0.0;
        for (std::size_t i = 0; i < original.size(); ++i) {
            signal += static_cast<double>(original[i]) * original[i];
            const double added = copies[k].samples[i] - original[i];
            noise += added * added;
        }
        EXPECT_NEAR(10.0 * std::log10(signal / noise), k < 2 ? 10.0 : 30.0, 0.2) << k;
    }
    EXPECT_EQ(NoisyCopies(recordings, {10.0, 30.0})[3].samples, copies[3].samples);
}

} // namespace
} // namespace tavimo::cli
