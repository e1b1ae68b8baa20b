/*
 * Indexes the lexicon's alternates by word once, at construction, so that lookups only search a
 * map.
 */
#include "server/accent_variants.h"

#include "voice/lexicon.h"

namespace tavimo::server {

AccentVariants::AccentVariants(const MERAK::LQ::Lexicon& lexicon) {
    for (const auto& entry : lexicon.Entries()) {
        const std::size_t cut = entry.key.find('_');
        // Cutting at the first underscore turns HOUSE_NO_H into HOUSE; a key that starts with one
        // has no word.
        if (cut == std::string::npos || cut == 0) continue;
        const std::string_view word = std::string_view(entry.key).substr(0, cut);
        if (!lexicon.SearchForPhonemes(word)) continue;
        auto& keys = keys_[std::string(word)];
        // A key with several pronunciations has adjacent lines.
        if (keys.empty() || keys.back() != entry.key) keys.push_back(entry.key);
    }
}

const std::vector<std::string>& AccentVariants::KeysOf(std::string_view word) const {
    // Static, so the returned reference outlives the call.
    static const std::vector<std::string> none;
    const auto found = keys_.find(word);
    return found == keys_.end() ? none : found->second;
}

} // namespace tavimo::server
