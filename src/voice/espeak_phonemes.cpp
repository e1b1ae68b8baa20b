/*
 * Joins the table's mnemonics for a word's raw ARPAbet tokens into one string, placing a single
 * stress mark on the way. The result is empty both for an empty list and for a list holding an
 * unknown token, so callers cannot tell these apart by the result.
 */
#include "voice/espeak_phonemes.h"

#include <map>

#include "voice/phoneme_converter.h"

namespace MERAK::LQ {
namespace {

const std::map<std::string, std::string, std::less<>> kEspeak = {
    {"AA", "A:"}, {"AE", "a"}, {"AH", "V"}, {"AO", "O:"}, {"AW", "aU"}, {"AY", "aI"}, {"B", "b"},
    {"CH", "tS"}, {"D", "d"},  {"DH", "D"}, {"EH", "E"},  {"ER", "3:"}, {"EY", "eI"}, {"F", "f"},
    {"G", "g"},   {"HH", "h"}, {"IH", "I"}, {"IY", "i:"}, {"JH", "dZ"}, {"K", "k"},   {"L", "l"},
    {"M", "m"},   {"N", "n"},  {"NG", "N"}, {"OW", "oU"}, {"OY", "OI"}, {"P", "p"},   {"R", "r"},
    {"S", "s"},   {"SH", "S"}, {"T", "t"},  {"TH", "T"},  {"UH", "U"},  {"UW", "u:"}, {"V", "v"},
    {"W", "w"},   {"Y", "j"},  {"Z", "z"},  {"ZH", "Z"}};

// Expects a raw token; an empty one is not a vowel, since the search then finds no position at
// all.
bool IsVowel(const std::string& raw) {
    return raw.find_first_of("AEIOU") == 0;
}

} // namespace

std::string EspeakMnemonics(const std::vector<std::string>& arpabet) {
    std::string mnemonics;
    bool stressed = false;
    for (const std::string& phone : arpabet) {
        const std::string raw = PhonemeConverter::RawArp(phone);
        const auto found = kEspeak.find(raw);
        // Mnemonics gathered so far are dropped, so a word is not spoken with a phone missing.
        if (found == kEspeak.end()) return {};
        // One stress per word, on its first vowel: both a word and its accented alternate get the
        // same, so only their phones differ.
        if (IsVowel(raw) && !stressed) {
            mnemonics += "'";
            stressed = true;
        }
        mnemonics += found->second;
    }
    return mnemonics;
}

} // namespace MERAK::LQ
