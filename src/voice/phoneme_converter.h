#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {

// ARPAbet to IPA through the table "arpabet_to_ipa": lines of a raw ARPAbet token and an IPA symbol
// (further fields ignored, lines with fewer than two fields skipped). The first symbol listed for a
// token is its conversion. Immutable once loaded; safe to read from any thread.
class PhonemeConverter {
public:
    explicit PhonemeConverter(std::string_view table_text);

    // The app's table, loaded from the resource "arpabet_to_ipa" on first use; empty (and logged) when
    // the resource is missing.
    static const PhonemeConverter& Instance();

    // "" for ""; otherwise the IPA symbol of the token with one trailing digit removed, none when the
    // token is not in the table.
    std::optional<std::string> Arp2Ipa(std::string_view token) const;
    std::vector<std::optional<std::string>> Arp2Ipa(const std::vector<std::string>& tokens) const;
    // Every distinct IPA symbol of the table in order of first appearance.
    const std::vector<std::string>& ipaPhonemes() const { return ipa_phonemes_; }
    // The ARPAbet tokens listed for an IPA symbol, in table order; empty when none.
    const std::vector<std::string>& Ipa2Arp(std::string_view ipa) const;

    // One trailing digit removed ("AH0" -> "AH"); "" stays "".
    static std::string RawArp(std::string_view token);
    // Everything from the first "_" cut off, then RawArp ("ER_2" -> "ER").
    static std::string StripArp(std::string_view token);

private:
    std::map<std::string, std::vector<std::string>, std::less<>> arp2IpaMap_;
    std::map<std::string, std::vector<std::string>, std::less<>> ipa2ArpMap_;
    std::vector<std::string> ipa_phonemes_;
};

} // namespace MERAK::LQ
