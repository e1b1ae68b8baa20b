#pragma once

#include <string>
#include <vector>

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::cli {

// The app's accent catalogue and accent detection, loaded from the shipped sheets as the app starts
// them. Throws std::runtime_error when a sheet is missing.
void InstallAccentCatalogue();

// One word group of the catalogue: the word's key and its accented alternate's, with the primary
// lexicon phones of each (ARPAbet as the lexicon writes them).
struct CatalogueWord {
    std::string accent;
    std::string word;
    std::vector<std::string> own;
    std::vector<std::string> alternate;
    std::string alternate_key;
};

// Every word group of the installed catalogue, in accent sheet order, whose word reads as one key with
// that accent.
std::vector<CatalogueWord> CatalogueWords(const MERAK::LQ::Lexicon& lexicon);

// eSpeak NG reading `phones` with `voice` at `words_per_minute`, 16 kHz mono; empty when eSpeak NG
// cannot say one of them.
std::vector<float> ReadAloud(const std::vector<std::string>& phones, const std::string& voice,
                             int words_per_minute);

} // namespace tavimo::cli
