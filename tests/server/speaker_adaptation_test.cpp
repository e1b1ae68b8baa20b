#include "server/speaker_adaptation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "model_definition.h"
#include "server/accent_variants.h"
#include "server/expected_words.h"
#include "server/phone_decoder.h"
#include "server/utterance_scorer.h"
#include "synthesised_pcm.h"
#include "voice/lexicon.h"

namespace tavimo::server {
namespace {

// Unit-variance noise about each senone's own Gaussian in the tiny model, the same every run.
std::vector<float> SpeakerAroundTheModel(const TiedMixtureScorer& scorer, const std::vector<int>& senones) {
    std::uint32_t state = 12345u;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) + 0.5) / 16777216.0;
    };
    std::vector<float> features;
    for (const int senone : senones) {
        const double noise = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform());
        features.push_back(
            static_cast<float>(scorer.Mean(scorer.CodebookOf(senone), 0, senone % 4, 0) + noise));
    }
    return features;
}

// A speaker whose every feature is stretched and moved is brought back onto the model's Gaussians, so
// the frames fit their senones better; a bias alone moves without stretching; few frames hardly move.
TEST(SpeakerAdaptationTest, TheTransformUndoesTheSpeakersStretchAndShift) {
    const AcousticModel phones = AcousticModel::Parse(test::TinyDefinition().Bytes());
    const TiedMixtureScorer scorer(test::TinyMixtures(), phones, 1.0001);
    std::vector<int> senones;
    for (int frame = 0; frame < 600; ++frame)
        senones.push_back(frame % 6);
    const std::vector<float> clean = SpeakerAroundTheModel(scorer, senones);
    const int frames = static_cast<int>(senones.size());

    SpeakerAdaptation adaptation;
    adaptation.transform = SpeakerAdaptation::Transform::kScaleAndBias;
    adaptation.relevance = 0.0;
    adaptation.iterations = 3;
    std::vector<float> speaker = clean;
    for (float& value : speaker)
        value = 1.5f * value + 0.7f;
    const FeatureTransform undo = EstimateTransform(scorer, speaker, frames, senones, adaptation);
    EXPECT_NEAR(undo.scale.at(0), 1.0 / 1.5, 0.05);
    EXPECT_NEAR(undo.bias.at(0), -0.7 / 1.5, 0.1);
    std::vector<float> adapted = speaker;
    undo.Apply(adapted);
    double before = 0.0, after = 0.0;
    for (std::size_t frame = 0; frame < clean.size(); ++frame) {
        before += std::abs(speaker[frame] - clean[frame]);
        after += std::abs(adapted[frame] - clean[frame]);
    }
    EXPECT_LT(after, 0.1 * before);

    adaptation.transform = SpeakerAdaptation::Transform::kBias;
    std::vector<float> shifted = clean;
    for (float& value : shifted)
        value += 0.7f;
    const FeatureTransform back = EstimateTransform(scorer, shifted, frames, senones, adaptation);
    EXPECT_EQ(back.scale.at(0), 1.0);
    EXPECT_NEAR(back.bias.at(0), -0.7, 0.1);

    // Five frames against a relevance of a hundred: the estimate stays near the identity.
    adaptation.transform = SpeakerAdaptation::Transform::kScaleAndBias;
    adaptation.relevance = 100.0;
    std::vector<int> few(senones.size(), -1);
    for (std::size_t frame = 0; frame < 5; ++frame)
        few[frame] = senones[frame];
    const FeatureTransform cautious = EstimateTransform(scorer, speaker, frames, few, adaptation);
    EXPECT_NEAR(cautious.scale.at(0), 1.0, 0.05);
    EXPECT_NEAR(cautious.bias.at(0), 0.0, 0.1);
    EXPECT_THROW(EstimateTransform(scorer, speaker, frames - 1, senones, adaptation), std::invalid_argument);
    std::vector<float> two(2);
    EXPECT_THROW((FeatureTransform{{1.0, 1.0}, {0.0}}.Apply(two)), std::invalid_argument);
}

// Only speech sounds are fitted, each frame to the best senone of the phone the path holds there:
// frames of silence are left out, and so is every frame the first hearing skipped.
TEST(SpeakerAdaptationTest, FitsTheBestSenoneOfThePathsPhoneInEveryScoredFrame) {
    const AcousticModel phones = AcousticModel::Parse(test::TinyDefinition().Bytes());
    std::vector<std::int16_t> scores(3 * 18, 50);
    scores[1 * 18 + 4] = 5; // AA's best, though one of B's fits better still
    scores[1 * 18 + 3] = 20;
    scores[1 * 18 + 6] = 0;
    scores[2 * 18 + 7] = 10; // B's best
    const SenoneScores first(18, scores);
    const std::vector<DecodedSegment> path = {{kSilence, 0, 0, 0}, {"AA", 1, 1, 0}, {"B", 2, 2, 0}};
    EXPECT_EQ(PathSenones(path, first, 2, 5, phones), (std::vector<int>{-1, -1, 4, -1, 7}));
    EXPECT_EQ(PathSenones(path, first, 2, 6, phones), (std::vector<int>{-1, -1, 4, -1, 7, -1}));
    EXPECT_EQ(PathSenones(path, first, 1, 3, phones), (std::vector<int>{-1, 4, 7}));
    EXPECT_THROW(PathSenones(path, first, 2, 7, phones), std::invalid_argument);
    EXPECT_THROW(PathSenones(path, first, 0, 3, phones), std::invalid_argument);
}

// The same speech with every frequency `factor` times as high (above 1, a shorter vocal tract, as a
// child's), read by linear interpolation at that pace.
std::vector<std::int16_t> Raised(const std::vector<std::int16_t>& audio, double factor) {
    std::vector<std::int16_t> raised;
    for (double at = 0.0; at + 1.0 < static_cast<double>(audio.size()); at += factor) {
        const auto i = static_cast<std::size_t>(at);
        const double share = at - static_cast<double>(i);
        raised.push_back(
            static_cast<std::int16_t>(std::lround((1.0 - share) * audio[i] + share * audio[i + 1])));
    }
    return raised;
}

double MeanPhoneScore(const std::vector<ScoredToken>& tokens) {
    double sum = 0.0;
    int phones = 0;
    for (const ScoredToken& token : tokens) {
        if (token.token == "<s>" || token.token == "</s>") continue;
        sum += token.score;
        ++phones;
    }
    return phones == 0 ? 0.0 : sum / phones;
}

// A voice unlike the model's speakers has its own words judged better once the features are fitted to
// it; audio with too little speech to estimate from is heard exactly as without adaptation.
TEST(SpeakerAdaptationTest, ARaisedVoiceIsJudgedBetterAfterAdaptation) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    static const MERAK::LQ::Lexicon lexicon("CAT  K AE1 T\n"
                                            "MAT  M AE1 T\n"
                                            "ON  AA1 N\n"
                                            "SAT  S AE1 T\n"
                                            "THE  DH AH0\n");
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    ScoringSettings plain_settings, adapted_settings;
    plain_settings.adaptation.transform = SpeakerAdaptation::Transform::kNone;
    adapted_settings.adaptation.transform = SpeakerAdaptation::Transform::kScaleAndBias;
    const UtteranceScorer plain(plain_settings), adapted(adapted_settings);
    // Pitch and formants raised as a child's are, and lowered: the readings vary a little from one
    // synthesis to the next, so the judgement is summed over several.
    const auto words = ExpectedWords("THE CAT SAT ON THE MAT", lexicon, AccentVariants(lexicon));
    const auto said = test::SynthesisedPcm("the cat sat on the mat");
    double plain_sum = 0.0, adapted_sum = 0.0;
    for (const double factor : {0.9, 1.15, 1.25}) {
        const auto heard = Raised(said, factor);
        plain_sum += MeanPhoneScore(plain.Score(decoder, heard, words));
        adapted_sum += MeanPhoneScore(adapted.Score(decoder, heard, words));
    }
    EXPECT_GT(adapted_sum, plain_sum + 0.1);

    // A quarter of a second: fewer frames of speech than the estimate needs.
    auto brief = test::SynthesisedPcm("fish");
    brief.resize(std::min<std::size_t>(brief.size(), 4000));
    const Hearing before = decoder.Listen(brief);
    const Hearing after = decoder.Listen(brief, adapted_settings.adaptation);
    ASSERT_EQ(before.scores.Frames(), after.scores.Frames());
    for (int frame = 0; frame < before.scores.Frames(); ++frame)
        for (int senone = 0; senone < before.scores.Senones(); senone += 31)
            ASSERT_EQ(before.scores.At(frame, senone), after.scores.At(frame, senone))
                << frame << " " << senone;
}

} // namespace
} // namespace tavimo::server
