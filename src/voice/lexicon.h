#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {

// The pronunciation dictionary: word keys (as Corvane.GetKey makes them) to stressed ARPAbet
// pronunciations. Lines are sorted by engine::CultureCompare; a key's alternates are adjacent lines,
// primary first. Immutable once loaded, so any number of threads may read one instance.
class Lexicon {
public:
    // One dictionary line; pronunciations stay unsplit until looked up.
    struct Phonemes {
        std::string key;
        std::string phonemes;
    };

    // Parses dictionary text: lines split at LF or CR, empty lines skipped, each line cut once at its
    // first run of spaces or tabs. A line without a pronunciation is skipped (and counted).
    explicit Lexicon(std::string_view text);

    // The app's dictionary, loaded from the resource "lexicon" on first use; empty (and logged) when
    // the resource is missing.
    static const Lexicon& Instance();

    // Every pronunciation of `key` in file order, each a list of stressed tokens; none when absent.
    std::optional<std::vector<std::vector<std::string>>> SearchForPhonemes(std::string_view key) const;
    // The primary pronunciation; empty when absent.
    std::vector<std::string> GetArpPhones(std::string_view key) const;
    // The primary pronunciation in IPA (missing table entries give no value).
    std::vector<std::optional<std::string>> GetIpaPhones(std::string_view key) const;
    // True when every key is in the dictionary; an empty list verifies.
    bool Verify(const std::vector<std::string>& keys) const;
    // `text` split at spaces (empty parts dropped), then Verify of the parts.
    bool Verify(std::string_view text) const;

    const std::vector<Phonemes>& Entries() const { return entries_; }
    // Lines skipped for having a key but no pronunciation.
    std::size_t SkippedLines() const { return skipped_; }

    // Splits a pronunciation at spaces and tabs, empty pieces dropped.
    static std::vector<std::string> SplitPhonemes(std::string_view phonemes);

private:
    std::vector<Phonemes> entries_;
    std::size_t skipped_ = 0;
};

} // namespace MERAK::LQ
