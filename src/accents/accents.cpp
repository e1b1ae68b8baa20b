#include "accents/accents.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

#include "accents/accent_data.h"
#include "engine/log.h"
#include "model/globals.h"
#include "model/sheet.h"
#include "voice/corvane.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using SRQ::VoiceRecognition::Corvane;

struct Catalogue {
    std::vector<std::string> ids;
    // Word key -> accent ids listing it, in entry order.
    std::unordered_map<std::string, std::vector<std::string>> wordAccents;
    // Accent id -> (word key -> alternate).
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> wordAlternates;
};

Catalogue& TheCatalogue() {
    static Catalogue catalogue;
    return catalogue;
}

std::string Upper(std::string_view text) {
    // Word lists are ASCII; the lexicon keys they name are too.
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

} // namespace

void Accents::Init() {
    AccentData::Init();
    Catalogue& catalogue = TheCatalogue();
    catalogue = Catalogue();
    catalogue.ids = Globals::Instance().Get<Common::Model::TextList>(Common::Model::Sheet::accents);
    for (const std::string& id : catalogue.ids) {
        for (const std::vector<std::string>& entry : Common::Model::Sheet::Accents::Words(id)) {
            if (entry.size() < 2) {
                tavimo::engine::LogWarning("Accents: a word entry of " + id +
                                           " has no alternate and is skipped");
                continue;
            }
            AddWord(Upper(entry[0]), id, Upper(entry[1]));
        }
    }
}

// The alternate is kept under the word key, the form every lookup uses; for a plain word that is the
// word upper-cased as written, and a word written with punctuation or changed by a replacement still
// finds its alternate.
void Accents::AddWord(const std::string& word, const std::string& id, const std::string& alt) {
    std::vector<std::string> keys = Corvane::GetKey(word, true);
    if (keys.size() != 1 || keys[0].empty()) return;
    Catalogue& catalogue = TheCatalogue();
    catalogue.wordAccents[keys[0]].push_back(id);
    catalogue.wordAlternates[id].emplace(keys[0], alt); // the first entry for a word wins
}

bool Accents::WordHasAccent(std::string_view word) {
    return TheCatalogue().wordAccents.contains(std::string(word));
}

bool Accents::WordHasAccent(std::string_view word, std::string_view accent) {
    const auto& wordAccents = TheCatalogue().wordAccents;
    auto found = wordAccents.find(std::string(word));
    if (found == wordAccents.end()) return false;
    return std::find(found->second.begin(), found->second.end(), accent) != found->second.end();
}

std::string Accents::GetWordAlternative(std::string_view word, std::string_view id) {
    const auto& alternates = TheCatalogue().wordAlternates;
    auto accent = alternates.find(id);
    if (accent == alternates.end()) return {};
    auto alternate = accent->second.find(word);
    return alternate == accent->second.end() ? std::string() : alternate->second;
}

std::vector<std::string> Accents::PotentialAccents(std::string_view id) {
    return PotentialAccentsFromText(Common::Model::Sheet::Lessons::Text(id));
}

std::vector<std::string> Accents::PotentialAccentsFromText(std::string_view text) {
    return PotentialAccents(Corvane::GetKey(text, true));
}

std::vector<std::string> Accents::PotentialAccents(const std::vector<std::string>& key) {
    std::vector<std::string> accents;
    const auto& wordAccents = TheCatalogue().wordAccents;
    for (const std::string& word : key) {
        auto found = wordAccents.find(word);
        if (found != wordAccents.end())
            accents.insert(accents.end(), found->second.begin(), found->second.end());
    }
    return accents;
}

const std::vector<std::string>& Accents::Ids() {
    return TheCatalogue().ids;
}

} // namespace MERAK::LQ
