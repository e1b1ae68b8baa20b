/*
 * Turns ARPAbet tokens into one eSpeak string: each token is reduced to its raw form, looked up in
 * a fixed table and appended without a separator. A single unknown token discards the whole word.
 */
#include "voice/espeak_mnemonics.h"

#include <map>

#include "voice/phoneme_converter.h"

namespace MERAK::LQ {

namespace {

// eSpeak NG's English phoneme mnemonics for the ARPAbet tokens (raw forms).
const std::map<std::string, std::string> kEspeak = {
    {"AA", "A:"}, {"AE", "a"}, {"AH", "V"}, {"AO", "O:"}, {"AW", "aU"}, {"AY", "aI"}, {"B", "b"},
    {"CH", "tS"}, {"D", "d"},  {"DH", "D"}, {"EH", "E"},  {"ER", "3:"}, {"EY", "eI"}, {"F", "f"},
    {"G", "g"},   {"HH", "h"}, {"IH", "I"}, {"IY", "i:"}, {"JH", "dZ"}, {"K", "k"},   {"L", "l"},
    {"M", "m"},   {"N", "n"},  {"NG", "N"}, {"OW", "oU"}, {"OY", "OI"}, {"P", "p"},   {"R", "r"},
    {"S", "s"},   {"SH", "S"}, {"T", "t"},  {"TH", "T"},  {"UH", "U"},  {"UW", "u:"}, {"V", "v"},
    {"W", "w"},   {"Y", "j"},  {"Z", "z"},  {"ZH", "Z"}};

bool IsVowel(const std::string& raw) {
    // The first letter is enough: in the table, the vowel tokens start with one of these and no
    // consonant token does.
    return raw.find_first_of("AEIOU") == 0;
}

} // namespace

std::optional<std::string> EspeakMnemonics(const std::vector<std::string>& phones) {
    if (phones.empty()) return std::nullopt;
    std::string mnemonics;
    bool stressed = false;
    for (const std::string& phone : phones) {
        const std::string raw = PhonemeConverter::RawArp(phone);
        auto found = kEspeak.find(raw);
        if (found == kEspeak.end()) return std::nullopt;
        // The mark must come before the vowel's own mnemonic, so it is added first: HH AH L OW
        // gives h'VloU.
        if (IsVowel(raw) && !stressed) {
            mnemonics += "'";
            stressed = true;
        }
        mnemonics += found->second;
    }
    return mnemonics;
}

} // namespace MERAK::LQ
