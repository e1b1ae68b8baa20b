#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {

// List-shaped word keys for the lesson code.
class Data {
public:
    // The word keys of `text`, one per token.
    static std::vector<std::string> GetKeys(std::string_view text);
    // The tokens as written (punctuation trimmed), parallel to GetKeys.
    static std::vector<std::string> GetWords(std::string_view text);
    // One entry: the keys joined by single spaces.
    static std::vector<std::string> GetTranscripts(std::string_view text);
};

}  // namespace MERAK::LQ
