#pragma once

#include <string>
#include <vector>

#include "server/accent_variants.h"
#include "server/utterance_scorer.h"

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::server {

// The words of a transcript (keys split at spaces) with every pronunciation of each that the model can
// say, and its accented variants. A word the lexicon lacks has none and is logged.
std::vector<ExpectedWord> ExpectedWords(const std::string& transcript, const MERAK::LQ::Lexicon& lexicon,
                                        const AccentVariants& variants);

} // namespace tavimo::server
