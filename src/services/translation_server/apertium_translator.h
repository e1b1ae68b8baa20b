#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::services {

struct ApertiumSettings {
    std::string program = "apertium";                          // looked up on PATH
    std::filesystem::path modes = "/usr/share/apertium/modes"; // where installed pairs leave a mode file
    std::chrono::milliseconds timeout{10000};                  // per text, then the process is killed
    std::size_t maxOutputBytes = 64 * 1024;
};

// Translates English text with Apertium's command-line translator: one process per text, the
// language pair picked from a fixed table by target language code ("es": eng-spa, "ca": eng-cat,
// "gl": en-gl), so no part of a request ever reaches the command line. Any thread.
class ApertiumTranslator {
public:
    explicit ApertiumTranslator(ApertiumSettings settings = {});

    // The target languages of the table whose pair is installed, in table order.
    std::vector<std::string> Languages() const;
    bool Supports(std::string_view language) const;

    // The translation with its blanks tidied (runs of blanks made one, ends trimmed). No value, and
    // `error` saying why, when the language has no installed pair or the translator fails, is
    // killed after the time-out, or writes more than maxOutputBytes.
    std::optional<std::string> Translate(std::string_view language, std::string_view text,
                                         std::string& error) const;

private:
    // The installed pair for the language, or no value.
    std::optional<std::string> Pair(std::string_view language) const;

    ApertiumSettings settings_;
};

} // namespace tavimo::services
