/*
 * Parses a two-column text table into a forward map, a reverse map and a list of distinct symbols,
 * then answers lookups from them. The constructor does all the writing; Instance wraps it with a
 * one-time resource load. Lookups by token go through RawArp first, while lookups by symbol use
 * the text exactly as given.
 */
#include "voice/phoneme_converter.h"

#include <cctype>

#include "engine/log.h"
#include "engine/resources.h"

namespace MERAK::LQ {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

} // namespace

PhonemeConverter::PhonemeConverter(std::string_view table_text) {
    std::size_t start = 0;
    while (start <= table_text.size()) {
        // Breaking at either character turns "\r\n" into a line plus an empty one, which has no
        // fields and is skipped below.
        std::size_t end = table_text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = table_text.size();
        const std::vector<std::string_view> fields = Fields(table_text.substr(start, end - start));
        start = end + 1;
        if (fields.size() < 2) continue;
        // The fields are views into the caller's text, so the maps need copies that outlive it.
        const std::string arp(fields[0]);
        const std::string ipa(fields[1]);
        arp2IpaMap_[arp].push_back(ipa);
        auto& tokens = ipa2ArpMap_[ipa];
        // The reverse entry is empty only when a symbol is first met, so testing it before the
        // push keeps the symbol list free of duplicates.
        if (tokens.empty()) ipa_phonemes_.push_back(ipa);
        tokens.push_back(arp);
    }
}

const PhonemeConverter& PhonemeConverter::Instance() {
    static const PhonemeConverter instance = [] {
        std::optional<std::string> text = tavimo::engine::Resources::Instance().LoadText("arpabet_to_ipa");
        if (!text) {
            tavimo::engine::LogError("PHONEMES: the resource \"arpabet_to_ipa\" is missing");
            return PhonemeConverter(std::string_view{});
        }
        return PhonemeConverter(*text);
    }();
    return instance;
}

std::string PhonemeConverter::RawArp(std::string_view token) {
    // The cast matters because isdigit is undefined for a negative char.
    if (!token.empty() && std::isdigit(static_cast<unsigned char>(token.back()))) token.remove_suffix(1);
    return std::string(token);
}

std::string PhonemeConverter::StripArp(std::string_view token) {
    // Cutting at the underscore comes first so that a digit before it becomes the last character:
    // "AH0_1" becomes "AH0", then "AH".
    const std::size_t underscore = token.find('_');
    if (underscore != std::string_view::npos) token = token.substr(0, underscore);
    return RawArp(token);
}

std::optional<std::string> PhonemeConverter::Arp2Ipa(std::string_view token) const {
    if (token.empty()) return std::string();
    const auto found = arp2IpaMap_.find(RawArp(token));
    if (found == arp2IpaMap_.end() || found->second.empty()) return std::nullopt;
    return found->second.front();
}

std::vector<std::optional<std::string>>
PhonemeConverter::Arp2Ipa(const std::vector<std::string>& tokens) const {
    std::vector<std::optional<std::string>> symbols;
    symbols.reserve(tokens.size());
    for (const std::string& token : tokens)
        symbols.push_back(Arp2Ipa(token));
    return symbols;
}

const std::vector<std::string>& PhonemeConverter::Ipa2Arp(std::string_view ipa) const {
    // A static empty list gives the returned reference something lasting to refer to.
    static const std::vector<std::string> none;
    const auto found = ipa2ArpMap_.find(ipa);
    return found == ipa2ArpMap_.end() ? none : found->second;
}

} // namespace MERAK::LQ
