/*
 * Measures how well a voice server tells catalogue words from their accented alternates.
 * EvaluateAccentPairs has both forms read by each voice at each rate, sends both as attempts at
 * the correct word, and counts the replies that flag the entry's accent. Requests point into the
 * groups' samples, and replies are matched to groups by position alone. The groups must therefore
 * stay unchanged until counting ends, and the request and counting loops must walk them in the
 * same order.
 */
#include "cli/accent_pair_evaluation.h"

#include <stdexcept>

#include "cli/catalogue_words.h"
#include "server/voice_evaluation.h"
#include "voice/espeak_phonemes.h"
#include "voice/lexicon.h"
#include "voice/message.h"
#include "voice/phoneme_converter.h"
#include "voice/recording_result.h"

namespace tavimo::cli {
namespace {

using MERAK::LQ::AccentResultType;
using MERAK::LQ::PhonemeConverter;

// One catalogue entry with its readings. The same index in correct and accented means the same
// voice and rate.
struct Group {
    std::string accent;
    std::string word; // lexicon key
    ChangeKind kind = ChangeKind::Consonant;
    std::vector<std::vector<float>> correct; // one per speaker
    std::vector<std::vector<float>> accented;
};

// Length decides first: a shorter alternate is Dropped, a longer one Added. Otherwise the last
// phone whose raw form differs decides, and it counts as a vowel when that form in the word begins
// with A, E, I, O or U.
ChangeKind KindOf(const std::vector<std::string>& word, const std::vector<std::string>& alternate) {
    if (alternate.size() < word.size()) return ChangeKind::Dropped;
    if (alternate.size() > word.size()) return ChangeKind::Added;
    // The app decides equal lengths at the last place they differ.
    for (std::size_t k = word.size(); k-- > 0;) {
        const std::string raw = PhonemeConverter::RawArp(word[k]);
        if (raw != PhonemeConverter::RawArp(alternate[k]))
            return raw.find_first_of("AEIOU") == 0 ? ChangeKind::Vowel : ChangeKind::Consonant;
    }
    return ChangeKind::Consonant;
}

// Returns the result for one accent from a reply, taking the first match. An accent the reply does
// not mention gives NONE, while an unreadable reply throws and ends the evaluation.
AccentResultType Outcome(const std::string& reply, const std::string& word, const std::string& accent) {
    const auto message = MERAK::SRQ::VoiceRecognition::ParseMessage(reply);
    if (!message) throw std::runtime_error("the voice server's reply does not read");
    const auto result = MERAK::LQ::RecordingResult::GetResult(false, *message, word, true);
    for (const auto& inner : result->accents) {
        for (const auto& found : inner) {
            if (found.id == accent) return found.resultType;
        }
    }
    return AccentResultType::NONE;
}

} // namespace

PairFigures EvaluateAccentPairs(const std::string& base_url, const MERAK::LQ::Lexicon& lexicon,
                                const PairSynthesis& synthesis, std::size_t limit, int jobs) {
    const auto entries = CatalogueWords(lexicon);
    PairFigures figures;
    // Spreads a limited run over the catalogue: 250 entries with a limit of 100 give a step of 2,
    // so entries 0, 2 and so on up to 198 are taken.
    const std::size_t step = limit == 0 || entries.size() <= limit ? 1 : entries.size() / limit;
    std::vector<Group> groups;
    for (std::size_t i = 0; i < entries.size(); i += step) {
        // Skipped entries count towards the limit too, so it bounds the entries looked at, not the
        // groups formed.
        if (limit != 0 && groups.size() + figures.skipped >= limit) break;
        const CatalogueWord& entry = entries[i];
        if (MERAK::LQ::EspeakMnemonics(entry.own).empty() ||
            MERAK::LQ::EspeakMnemonics(entry.alternate).empty() || entry.own == entry.alternate) {
            ++figures.skipped;
            continue;
        }
        Group group{entry.accent, entry.word, KindOf(entry.own, entry.alternate), {}, {}};
        for (const std::string& voice : synthesis.voices) {
            for (const int rate : synthesis.words_per_minute) {
                group.correct.push_back(ReadAloud(entry.own, voice, rate));
                group.accented.push_back(ReadAloud(entry.alternate, voice, rate));
            }
        }
        groups.push_back(std::move(group));
    }
    figures.groups = groups.size();

    std::vector<server::SessionRequest> requests;
    for (const Group& group : groups) {
        for (std::size_t s = 0; s < group.correct.size(); ++s) {
            // Both readings are sent with the correct word's key, so the accented one is judged as
            // an attempt at that word.
            requests.push_back({&group.correct[s], {group.word}});
            requests.push_back({&group.accented[s], {group.word}});
        }
    }
    const auto replies = server::RunSessions(base_url, requests, jobs);
    std::size_t at = 0;
    for (const Group& group : groups) {
        PairCounts& kind = figures.by_kind[static_cast<std::size_t>(group.kind)];
        for (std::size_t s = 0; s < group.correct.size(); ++s) {
            const std::size_t rates = synthesis.words_per_minute.size();
            // The index advances in two separate statements because each pair was queued with the
            // correct reading first.
            const bool correct_flagged =
                Outcome(replies[at++].reply, group.word, group.accent) == AccentResultType::ACCENTED;
            const bool accented_flagged =
                Outcome(replies[at++].reply, group.word, group.accent) == AccentResultType::ACCENTED;
            for (PairCounts* counts : {&figures.all, &kind}) {
                ++counts->pairs;
                counts->correct_flagged += correct_flagged;
                counts->accented_flagged += accented_flagged;
                counts->apart += accented_flagged && !correct_flagged;
            }
            // Records each pair that was not told apart, once even if both readings were
            // misjudged.
            if (correct_flagged || !accented_flagged) {
                // Rates vary fastest in the reading loops: with 3 rates, s = 4 is voice 1 at rate
                // 1, both counted from zero.
                figures.failures.push_back({group.accent, group.word, group.kind, synthesis.voices[s / rates],
                                            synthesis.words_per_minute[s % rates], correct_flagged});
            }
        }
    }
    return figures;
}

} // namespace tavimo::cli
