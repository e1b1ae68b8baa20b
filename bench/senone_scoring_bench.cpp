// Scoring every senone of one utterance: the voice server's own evaluation of the tied mixtures (the
// decoder's features, our scores, the free loop's search over them) next to PocketSphinx's decode of
// the same audio with every senone computed, its scores logged to a file and read back, as the server
// did before. Both give the same scores and the same best path. Next to ours, the same with the
// features fitted to the speaker first (a first hearing of every other frame, the transform's
// estimate, then the scoring as before).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include "server/phone_decoder.h"
#include "sphinx_reference.h"
#include "synthesised_pcm.h"

namespace {

using tavimo::server::PhoneDecoder;
using tavimo::server::test::PocketSphinxListener;

const std::vector<std::int16_t>& Utterance() {
    static const std::vector<std::int16_t> audio = tavimo::server::test::SynthesisedPcm(
        "The weather is lovely this morning, so the children are playing in the park");
    return audio;
}

void RequireModel() {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef")) {
        std::fprintf(stderr, "senone_scoring_bench: no acoustic model in %s\n", TAVIMO_SPHINX_MODEL_DIR);
        std::exit(1);
    }
}

void CountAudio(benchmark::State& state) {
    state.counters["audio_s"] = static_cast<double>(Utterance().size()) / 16000.0;
    state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(Utterance().size()) / 16000.0 *
                                                             static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

void OurScoring(benchmark::State& state) {
    RequireModel();
    static PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.Listen(Utterance()));
    CountAudio(state);
}

void AdaptedScoring(benchmark::State& state) {
    RequireModel();
    static PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    tavimo::server::SpeakerAdaptation adaptation;
    adaptation.transform = tavimo::server::SpeakerAdaptation::Transform::kScaleAndBias;
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.Listen(Utterance(), adaptation));
    CountAudio(state);
}

void PocketSphinxScoring(benchmark::State& state) {
    RequireModel();
    static PocketSphinxListener listener(TAVIMO_SPHINX_MODEL_DIR);
    for (auto _ : state)
        benchmark::DoNotOptimize(listener.Listen(Utterance()));
    CountAudio(state);
}

} // namespace

BENCHMARK(OurScoring)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(AdaptedScoring)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(PocketSphinxScoring)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    return tavimo::bench::RunWithRatios(
        argc, argv,
        {{"OurScoring/iterations:20", "PocketSphinxScoring/iterations:20", "goal: at most 0.5x"},
         {"AdaptedScoring/iterations:20", "OurScoring/iterations:20", "goal: at most 1.5x"}});
}
