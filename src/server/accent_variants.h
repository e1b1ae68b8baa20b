#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::server {

// The accented alternates the app's lexicon carries for its words, under keys "<WORD>_<CHANGE>"
// (HOUSE_NO_H for HOUSE): the ways a learner is expected to mispronounce a word, which the alignment
// may take so that a dropped or added sound changes the path instead of being forced into the audio.
class AccentVariants {
public:
    AccentVariants() = default;
    explicit AccentVariants(const MERAK::LQ::Lexicon& lexicon);

    // The alternates' keys of a word key, in lexicon order; empty when it has none.
    const std::vector<std::string>& KeysOf(std::string_view word) const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> keys_;
};

} // namespace tavimo::server
