/*
 * Parses dictionary text into a vector of key and pronunciation entries, kept in file order, and
 * answers lookups by binary search over it. The other queries build on SearchForPhonemes, which
 * splits pronunciations only for the entries it returns. Nothing is sorted here, so the text must
 * already follow the collation that the search uses.
 */
#include "voice/lexicon.h"

#include "engine/collation.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

template <typename Visit> void ForEachLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    // The bound includes the size itself; the last piece then sets start past it and ends the
    // loop. A CR LF pair yields an empty piece between the two, which is not visited.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) visit(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

Lexicon::Lexicon(std::string_view text) {
    std::size_t lines = 0;
    // A first pass counts the lines so that the entries are allocated once; skipped lines are
    // counted too, so the reserve may be slightly large.
    ForEachLine(text, [&](std::string_view) { ++lines; });
    entries_.reserve(lines);
    ForEachLine(text, [&](std::string_view line) {
        // For "cat  K AE1 T " key_end stops at 3 and rest at 5, giving the key "cat" and the
        // pronunciation "K AE1 T" once the trailing blank is cut.
        std::size_t key_end = 0;
        while (key_end < line.size() && !IsBlank(line[key_end]))
            ++key_end;
        std::size_t rest = key_end;
        while (rest < line.size() && IsBlank(line[rest]))
            ++rest;
        std::string_view phonemes = line.substr(rest);
        while (!phonemes.empty() && IsBlank(phonemes.back()))
            phonemes.remove_suffix(1);
        if (key_end == 0 || phonemes.empty()) {
            // A line starting with blanks has no key; a key alone has no pronunciation.
            if (!line.substr(0, key_end).empty() || !phonemes.empty()) ++skipped_;
            return;
        }
        entries_.push_back({std::string(line.substr(0, key_end)), std::string(phonemes)});
    });
}

const Lexicon& Lexicon::Instance() {
    // Initialised once, even when several threads make the first call; a missing resource
    // therefore leaves the dictionary empty until the process ends.
    static const Lexicon instance = [] {
        std::optional<std::string> text = tavimo::engine::Resources::Instance().LoadText("lexicon");
        if (!text) {
            tavimo::engine::LogError("LEXICON: the resource \"lexicon\" is missing; no word is known");
            return Lexicon(std::string_view{});
        }
        Lexicon lexicon(*text);
        if (lexicon.SkippedLines() > 0) {
            tavimo::engine::LogWarning("LEXICON: skipped " + std::to_string(lexicon.SkippedLines()) +
                                       " lines without a pronunciation");
        }
        return lexicon;
    }();
    return instance;
}

std::vector<std::string> Lexicon::SplitPhonemes(std::string_view phonemes) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < phonemes.size()) {
        while (i < phonemes.size() && IsBlank(phonemes[i]))
            ++i;
        std::size_t start = i;
        while (i < phonemes.size() && !IsBlank(phonemes[i]))
            ++i;
        if (i > start) tokens.emplace_back(phonemes.substr(start, i - start));
    }
    return tokens;
}

std::optional<std::vector<std::vector<std::string>>> Lexicon::SearchForPhonemes(std::string_view key) const {
    if (entries_.empty()) return std::nullopt;
    // The indexes are signed because hi becomes -1 when the key sorts before the first entry.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(entries_.size()) - 1;
    std::ptrdiff_t hit = -1;
    while (lo <= hi) {
        const std::ptrdiff_t middle = lo + (hi - lo) / 2;
        const std::string& middle_key = entries_[static_cast<std::size_t>(middle)].key;
        // A hit needs byte equality; the collation only picks the half to go on in, so keys that
        // merely collate alike are not taken for each other.
        if (middle_key == key) {
            hit = middle;
            break;
        }
        if (tavimo::engine::CultureCompare(key, middle_key) <= 0) {
            hi = middle - 1;
        } else {
            lo = middle + 1;
        }
    }
    if (hit < 0) return std::nullopt;
    // The search may land on any of a key's alternates. With these at 4 to 6 and a hit at 5, the
    // range widens to all three, and the primary comes first again.
    std::size_t first = static_cast<std::size_t>(hit);
    std::size_t last = first;
    while (first > 0 && entries_[first - 1].key == key)
        --first;
    while (last + 1 < entries_.size() && entries_[last + 1].key == key)
        ++last;
    std::vector<std::vector<std::string>> pronunciations;
    for (std::size_t i = first; i <= last; ++i)
        pronunciations.push_back(SplitPhonemes(entries_[i].phonemes));
    return pronunciations;
}

std::vector<std::string> Lexicon::GetArpPhones(std::string_view key) const {
    auto found = SearchForPhonemes(key);
    if (!found || found->empty()) return {};
    // The list is moved out of the local result, which would otherwise be copied.
    return std::move(found->front());
}

std::vector<std::optional<std::string>> Lexicon::GetIpaPhones(std::string_view key) const {
    return PhonemeConverter::Instance().Arp2Ipa(GetArpPhones(key));
}

bool Lexicon::Verify(const std::vector<std::string>& keys) const {
    for (const std::string& key : keys) {
        if (!SearchForPhonemes(key)) return false;
    }
    return true;
}

// Leading, trailing and repeated spaces yield no key, so a text of spaces alone verifies as true
// through the empty list.
bool Lexicon::Verify(std::string_view text) const {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) keys.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return Verify(keys);
}

} // namespace MERAK::LQ
