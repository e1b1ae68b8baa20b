#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::SRQ::VoiceRecognition {

// Word keys, the voice server's addresses and the limits of the voice protocol.
class Corvane {
public:
    // One whitespace-separated token of a text.
    struct Token {
        std::string source;   // punctuation trimmed from both ends, letter case as written
        std::string corvane;  // the word key; parts joined by single spaces; may be empty
    };

    // The key a replacement turns `key` into, or none when there is no replacement for it.
    using Replacements = std::function<std::optional<std::string>(const std::string& key)>;

    // Seconds the client waits for a session to finish after the recording ends.
    static constexpr double timeout = 15.0;
    // Samples of audio one session accepts (15 s at 16 kHz).
    static constexpr int maxLength = 240000;

    // One element per whitespace-separated token of `text` (tabs and line feeds count as spaces): its
    // word key when `isKey` is true, its source form otherwise. Keys are replaced through the
    // replacements sheet ("sheet.replacements").
    static std::vector<std::string> GetKey(std::string_view text, bool isKey);
    static std::vector<std::string> GetKey(std::string_view text, bool isKey, const Replacements& replacements);

    // GetKey joined by single spaces.
    static std::string GetTranscript(std::string_view text, bool isKey);
    static std::string GetTranscript(std::string_view text, bool isKey, const Replacements& replacements);

    // Normalises one token: trims, upper-cases, replaces, then splits at "-" and at the points of an
    // abbreviation, each part normalised the same way.
    static Token GetTokenRecursive(std::string_view token, const Replacements& replacements);

    // The replacements of the "replacements" sheet in the global variable store.
    static Replacements SheetReplacements();

    // "runtime.corvane.override.url" when "runtime.corvane.override" is true, else "env.voiceServer".
    static std::string BaseUrl();
    static std::string RecognizerUrl() { return BaseUrl() + "/recognize"; }
    static std::string ApiUrl() { return BaseUrl() + "/api"; }
};

}  // namespace MERAK::SRQ::VoiceRecognition
