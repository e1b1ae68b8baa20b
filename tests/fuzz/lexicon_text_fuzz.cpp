// The lexicon and the ARPAbet-to-IPA table are read from shipped text; a damaged file must load as
// what it holds, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MERAK::LQ::Lexicon lexicon(text);
    for (const auto& entry : lexicon.Entries())
        (void)lexicon.SearchForPhonemes(entry.key);
    (void)lexicon.Verify(text);
    const MERAK::LQ::PhonemeConverter converter(text);
    for (const auto& symbol : converter.ipaPhonemes())
        (void)converter.Ipa2Arp(symbol);
    (void)converter.Arp2Ipa(MERAK::LQ::PhonemeConverter::StripArp(text));
    return 0;
}
