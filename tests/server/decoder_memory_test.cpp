#include "server/phone_decoder.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "server/utterance_scorer.h"
#include "synthesised_pcm.h"

namespace tavimo::server {
namespace {

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// A server decodes one utterance per session for as long as it runs, so whatever one decode keeps
// (the grammar it set on the decoder, among others) grows without limit. The heap after a few
// hundred decodes must be where it was after the first few.
TEST(DecoderMemoryTest, HeapStaysFlatOverHundredsOfDecodes) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    if (UnderAddressSanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps no glibc heap statistics";
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const UtteranceScorer scorer;
    const std::vector<ExpectedWord> words = {
        {"HELLO", {{"HH", "AH", "L", "OW"}, {"HH", "EH", "L", "OW"}}, {}, {}},
        {"THERE", {{"DH", "EH", "R"}}, {}, {}}};
    const std::vector<std::int16_t> audio = test::SynthesisedPcm("hello there");
    for (int i = 0; i < 10; ++i)
        scorer.Score(decoder, audio, words);
    malloc_trim(0);
    const std::size_t settled = HeapInUse();
    constexpr int kDecodes = 100;
    for (int i = 0; i < kDecodes; ++i)
        scorer.Score(decoder, audio, words);
    malloc_trim(0);
    const std::size_t after = HeapInUse();
    const double growth_per_decode = (static_cast<double>(after) - static_cast<double>(settled)) / kDecodes;
    EXPECT_LT(growth_per_decode, 512.0) << "heap grew from " << settled << " to " << after << " bytes";
}

} // namespace
} // namespace tavimo::server
