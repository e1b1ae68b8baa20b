/*
 * Turns written text into the word keys used for voice recognition. GetKey cuts the text at
 * whitespace and hands each piece to Normalise, which trims, upper-cases and replaces it, then
 * calls itself on the parts of hyphenated words and abbreviations. One budget is passed by
 * reference through that recursion, so it bounds the work for a whole token and not for a single
 * level. Replacements and the server address are read from the global variable store at the time
 * of each call.
 */
#include "voice/corvane.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "model/globals.h"

namespace MERAK::SRQ::VoiceRecognition {
namespace {

// Replacement values come from a content sheet: one that brings back its separator would split for
// ever, and one that adds several would multiply the parts at every level. Splitting stops once one
// token has been normalised this many times.
constexpr int kMaxNormalisations = 256;

bool IsLetter(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0; }
// An apostrophe is not kept, so it goes at the ends but survives inside a word: "'tis" becomes
// "tis", while "don't" is unchanged.
bool IsKept(UChar32 c) { return c == '$' || c == '#' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_ND_MASK)) != 0; }

std::string_view TrimUnkept(std::string_view text) {
    const char* s = text.data();
    int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        // Stepping by whole UTF-8 characters keeps the cut from landing inside a multi-byte one.
        // If nothing is kept, begin reaches length and the result is empty.
        int32_t at = begin;
        UChar32 c;
        U8_NEXT(s, at, length, c);
        if (IsKept(c)) break;
        begin = at;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t at = end;
        UChar32 c;
        U8_PREV(s, begin, at, c);
        if (IsKept(c)) break;
        end = at;
    }
    return text.substr(begin, end - begin);
}

std::string UpperCase(std::string_view text) {
    std::string upper;
    // The root locale makes keys independent of the device language; Turkish rules, for one, would
    // turn "i" into a dotted capital.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(upper);
    return upper;
}

// A "." that is not first or last, with letters on both sides of the first one.
bool IsAbbreviation(std::string_view key) {
    std::size_t dot = key.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size()) return false;
    const char* s = key.data();
    int32_t length = static_cast<int32_t>(key.size());
    int32_t before = static_cast<int32_t>(dot), after = static_cast<int32_t>(dot) + 1;
    UChar32 previous, next;
    U8_PREV(s, 0, before, previous);
    U8_NEXT(s, after, length, next);
    return IsLetter(previous) && IsLetter(next);
}

std::vector<std::string_view> SplitAny(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        // Empty parts are dropped, so "A--B" gives A and B, and text made of separators alone
        // gives no parts.
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// For example, "rock-'n'-roll" is upper-cased and split into ROCK, 'N' and ROLL. Each part is
// trimmed and replaced again, which gives "ROCK N ROLL" and lowers the budget from 256 to 253.
Corvane::Token Normalise(std::string_view token, const Corvane::Replacements& replacements, int& budget) {
    Corvane::Token result;
    result.source = std::string(TrimUnkept(token));
    std::string key = UpperCase(result.source);
    if (replacements) {
        if (std::optional<std::string> replaced = replacements(key)) key = std::move(*replaced);
    }
    std::string separators;
    if (key.find('-') != std::string::npos) separators += '-';
    if (IsAbbreviation(key)) separators += '.';
    std::vector<std::string_view> parts;
    if (!separators.empty()) parts = SplitAny(key, separators);
    // The parts are paid for before any of them is normalised, so nested splits draw on what is
    // left. When they cost more than that, the key stays whole, separators included.
    if (!parts.empty() && static_cast<int>(parts.size()) <= budget) {
        budget -= static_cast<int>(parts.size());
        // The parts are views into key, so the result is built separately and key is overwritten
        // after the loop.
        std::string joined;
        for (std::string_view part : parts) {
            std::string partKey = Normalise(part, replacements, budget).corvane;
            if (!joined.empty()) joined += ' ';
            joined += partKey;
        }
        key = std::move(joined);
    } else if (!separators.empty() && parts.empty()) {
        // Reached when a replacement value consists of hyphens alone.
        key.clear();
    }
    result.corvane = std::move(key);
    return result;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += ' ';
        joined += part;
    }
    return joined;
}

}  // namespace

Corvane::Token Corvane::GetTokenRecursive(std::string_view token, const Replacements& replacements) {
    // A fresh budget per token keeps one runaway replacement from affecting the tokens after it.
    int budget = kMaxNormalisations;
    return Normalise(token, replacements, budget);
}

std::vector<std::string> Corvane::GetKey(std::string_view text, bool isKey, const Replacements& replacements) {
    std::string spaced(text);
    std::replace_if(spaced.begin(), spaced.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    std::vector<std::string> out;
    for (std::string_view piece : SplitAny(spaced, " ")) {
        Token token = GetTokenRecursive(piece, replacements);
        // A piece of pure punctuation still adds an element, so positions match the
        // whitespace-separated tokens of the text.
        out.push_back(isKey ? std::move(token.corvane) : std::move(token.source));
    }
    return out;
}

std::vector<std::string> Corvane::GetKey(std::string_view text, bool isKey) {
    return GetKey(text, isKey, SheetReplacements());
}

std::string Corvane::GetTranscript(std::string_view text, bool isKey, const Replacements& replacements) {
    return Join(GetKey(text, isKey, replacements));
}

std::string Corvane::GetTranscript(std::string_view text, bool isKey) {
    return Join(GetKey(text, isKey));
}

Corvane::Replacements Corvane::SheetReplacements() {
    return [](const std::string& key) -> std::optional<std::string> {
        using MERAK::Common::Model::Globals;
        using MERAK::Common::Model::TextList;
        Globals& globals = Globals::Instance();
        auto rows = globals.Get<std::shared_ptr<TextList>>("sheet.replacements");
        // The list says which keys have a replacement, and the value is stored under its own name.
        // A key that is not listed stays as it is.
        if (!rows || std::find(rows->begin(), rows->end(), key) == rows->end()) return std::nullopt;
        return globals.Get<std::string>("sheet.replacements." + key);
    };
}

std::string Corvane::BaseUrl() {
    using MERAK::Common::Model::Globals;
    Globals& globals = Globals::Instance();
    if (globals.Get<bool>("runtime.corvane.override")) return globals.Get<std::string>("runtime.corvane.override.url");
    return globals.Get<std::string>("env.voiceServer");
}

}  // namespace MERAK::SRQ::VoiceRecognition
