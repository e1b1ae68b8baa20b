#include "server/expected_words.h"

#include <algorithm>

#include "engine/log.h"
#include "server/phone_decoder.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::server {

std::vector<ExpectedWord> ExpectedWords(const std::string& transcript, const MERAK::LQ::Lexicon& lexicon,
                                        const AccentVariants& variants) {
    std::vector<ExpectedWord> words;
    std::size_t start = 0;
    while (start < transcript.size()) {
        std::size_t end = transcript.find(' ', start);
        if (end == std::string::npos) end = transcript.size();
        if (end > start) {
            ExpectedWord word{transcript.substr(start, end - start), {}, {}, {}, false};
            // Raw phones of every pronunciation of `key` the model can say, without repeats.
            auto add = [&](const std::string& key, std::vector<std::vector<std::string>>& into) {
                const auto found = lexicon.SearchForPhonemes(key);
                if (!found) return;
                for (const auto& pronunciation : *found) {
                    std::vector<std::string> raw;
                    for (const std::string& token : pronunciation) {
                        raw.push_back(MERAK::LQ::PhonemeConverter::StripArp(token));
                    }
                    const auto& phones = ModelPhones();
                    const bool known = std::all_of(raw.begin(), raw.end(), [&](const std::string& p) {
                        return std::find(phones.begin(), phones.end(), p) != phones.end();
                    });
                    const bool repeated = std::find(word.pronunciations.begin(), word.pronunciations.end(),
                                                    raw) != word.pronunciations.end() ||
                                          std::find(into.begin(), into.end(), raw) != into.end();
                    if (known && !raw.empty() && !repeated) into.push_back(std::move(raw));
                }
            };
            add(word.key, word.pronunciations);
            if (!word.pronunciations.empty()) {
                word.accented = !variants.KeysOf(word.key).empty();
                for (const std::string& variant : variants.KeysOf(word.key))
                    add(variant, word.variants);
                // The sounds a variant has fewer of than the word's own pronunciations.
                for (const auto& variant : word.variants) {
                    for (const auto& own : word.pronunciations) {
                        for (const std::string& phone : own) {
                            if (std::count(own.begin(), own.end(), phone) >
                                    std::count(variant.begin(), variant.end(), phone) &&
                                std::find(word.droppable.begin(), word.droppable.end(), phone) ==
                                    word.droppable.end())
                                word.droppable.push_back(phone);
                        }
                    }
                }
                // Only a sound added needs a path of its own: a dropped one leaves frames that its
                // competitors explain better, and a replaced one is judged over the frames of the sound
                // it replaces. (Measured on synthesised pairs: paths for dropped or replaced sounds made
                // correct words lose to their variants.)
                std::erase_if(word.variants, [&](const std::vector<std::string>& variant) {
                    return std::any_of(word.pronunciations.begin(), word.pronunciations.end(),
                                       [&](const auto& own) { return variant.size() <= own.size(); });
                });
            }
            if (word.pronunciations.empty()) {
                engine::LogWarning("VOICE SERVER: no pronunciation for \"" + word.key + "\"");
            }
            words.push_back(std::move(word));
        }
        start = end + 1;
    }
    return words;
}

} // namespace tavimo::server
