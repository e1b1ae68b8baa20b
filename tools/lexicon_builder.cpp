// Builds the app's "lexicon" asset from CMUdict (as shipped with the speech model) and the project's
// extra entries. Keys are upper-cased the way word keys are made, words no word key can reach (edge
// punctuation, hyphens, abbreviations) are dropped, alternates stay adjacent with the primary first,
// and the lines are sorted with the app's own collator, which the lookup's binary search relies on.
//
// usage: lexicon_builder CMUDICT EXTRA_ENTRIES OUTPUT

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/collation.h"
#include "engine/safe_file.h"

namespace {

constexpr std::size_t kMaxInputBytes = 64u * 1024u * 1024u;

struct Entry {
    std::vector<std::string> pronunciations; // primary first
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsWordEdge(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '#';
}

// True when a word key can be exactly this: no edge punctuation, nothing that splits it into parts.
bool IsReachableKey(std::string_view key) {
    if (key.empty() || !IsWordEdge(key.front()) || !IsWordEdge(key.back())) return false;
    if (key.find('-') != std::string_view::npos) return false;
    const std::size_t dot = key.find('.');
    if (dot != std::string_view::npos && dot > 0 && dot + 1 < key.size() &&
        std::isalpha(static_cast<unsigned char>(key[dot - 1])) &&
        std::isalpha(static_cast<unsigned char>(key[dot + 1]))) {
        return false;
    }
    return true;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "word(2)" -> ("word", 2); "word" -> ("word", 1).
std::pair<std::string_view, int> SplitVariant(std::string_view word) {
    if (word.size() > 3 && word.back() == ')') {
        const std::size_t open = word.rfind('(');
        if (open != std::string_view::npos && open > 0) {
            const std::string_view digits = word.substr(open + 1, word.size() - open - 2);
            if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                })) {
                return {word.substr(0, open), std::stoi(std::string(digits))};
            }
        }
    }
    return {word, 1};
}

// Calls visit(line number, key field, pronunciation) for each non-empty line.
template <typename Visit> bool ForEachEntry(const std::string& text, const std::string& name, Visit visit) {
    std::size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (line.empty() || line.front() == '#') continue;
        std::size_t key_end = 0;
        while (key_end < line.size() && !IsBlank(line[key_end]))
            ++key_end;
        std::string pronunciation;
        std::size_t i = key_end;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            const std::size_t token_start = i;
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
            if (i > token_start) {
                if (!pronunciation.empty()) pronunciation += ' ';
                pronunciation.append(line.substr(token_start, i - token_start));
            }
        }
        if (key_end == 0 || pronunciation.empty()) {
            std::fprintf(stderr, "%s:%d: a line needs a word and at least one phoneme\n", name.c_str(),
                         number);
            return false;
        }
        visit(line.substr(0, key_end), pronunciation);
    }
    return true;
}

std::string Read(const char* path) {
    std::string error;
    auto text = tavimo::engine::ReadWholeFile(path, kMaxInputBytes, &error);
    if (!text) {
        std::fprintf(stderr, "lexicon_builder: %s\n", error.c_str());
        std::exit(1);
    }
    return *text;
}

void AddPronunciation(Entry& entry, std::string pronunciation) {
    if (std::find(entry.pronunciations.begin(), entry.pronunciations.end(), pronunciation) ==
        entry.pronunciations.end()) {
        entry.pronunciations.push_back(std::move(pronunciation));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: lexicon_builder CMUDICT EXTRA_ENTRIES OUTPUT\n");
        return 2;
    }
    // CMUdict lists "word(2)" variants, not always next to the primary: order them by variant number.
    std::map<std::string, std::map<int, std::string>> dictionary;
    std::size_t dropped = 0;
    if (!ForEachEntry(Read(argv[1]), argv[1], [&](std::string_view word, std::string pronunciation) {
            const auto [base, variant] = SplitVariant(word);
            const std::string key = Upper(base);
            if (!IsReachableKey(key)) {
                ++dropped;
                return;
            }
            dictionary[key].emplace(variant, std::move(pronunciation));
        })) {
        return 1;
    }
    std::map<std::string, Entry> entries;
    for (auto& [key, variants] : dictionary) {
        Entry& entry = entries[key];
        for (auto& [variant, pronunciation] : variants)
            AddPronunciation(entry, std::move(pronunciation));
    }
    // Extra entries are already word keys; for a key CMUdict knows they come after its lines.
    bool extra_ok =
        ForEachEntry(Read(argv[2]), argv[2], [&](std::string_view key, std::string pronunciation) {
            AddPronunciation(entries[std::string(key)], std::move(pronunciation));
        });
    if (!extra_ok) return 1;

    std::vector<const std::pair<const std::string, Entry>*> sorted;
    sorted.reserve(entries.size());
    for (const auto& item : entries)
        sorted.push_back(&item);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return tavimo::engine::CultureLess(a->first, b->first); });
    std::string out;
    for (const auto* item : sorted) {
        for (const std::string& pronunciation : item->second.pronunciations) {
            out += item->first;
            out += "  ";
            out += pronunciation;
            out += '\n';
        }
    }
    std::string error;
    if (!tavimo::engine::WriteFileAtomically(argv[3], out, &error)) {
        std::fprintf(stderr, "lexicon_builder: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "lexicon_builder: %zu keys, %zu words no word key reaches dropped\n", sorted.size(),
                 dropped);
    return 0;
}
