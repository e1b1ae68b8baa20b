#include "server/utterance_scorer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavimo::server {
namespace {

constexpr int kMsPerFrame = 1000 / PhoneDecoder::kFramesPerSecond;
// A phone's model has three states without skips, so the alignment cannot make it shorter than this.
// Phones at that floor are mostly ones the transcript forced into audio that holds no room for them.
constexpr int kFewestFrames = 3;

// The alignment read back as words: the gap before each word, the pronunciation taken and its
// phone segments.
struct AlignedWord {
    std::vector<DecodedSegment> gap_before;
    std::vector<DecodedSegment> phones;
};

struct Parse {
    std::vector<AlignedWord> words;
    std::vector<DecodedSegment> gap_after;
};

// Walks the best path against the words; the path came from the grammar, so one reading exists.
// Alternates may share prefixes, hence the backtracking.
bool Match(const std::vector<DecodedSegment>& path, std::size_t at, std::size_t word,
           const std::vector<ExpectedWord>& words, Parse& parse) {
    std::vector<DecodedSegment> gap;
    while (at < path.size() && path[at].word == kSilence)
        gap.push_back(path[at++]);
    if (word == words.size()) {
        if (at != path.size()) return false;
        parse.gap_after = std::move(gap);
        return true;
    }
    const auto& options = words[word].pronunciations;
    if (options.empty()) {
        parse.words[word] = AlignedWord{std::move(gap), {}};
        return Match(path, at, word + 1, words, parse);
    }
    for (const auto& option : options) {
        if (at + option.size() > path.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < option.size() && same; ++i)
            same = path[at + i].word == option[i];
        if (!same) continue;
        parse.words[word] = AlignedWord{gap,
                                        {path.begin() + static_cast<std::ptrdiff_t>(at),
                                         path.begin() + static_cast<std::ptrdiff_t>(at + option.size())}};
        if (Match(path, at + option.size(), word + 1, words, parse)) return true;
    }
    return false;
}

// What the free decode says about frames [first, last]: its acoustic score prorated to those frames
// and the share of the frames each of its phones takes (silence included under kSilence).
struct FreeView {
    double acoustic = 0.0;
    std::map<std::string, double> shares;
};

FreeView ViewOf(const std::vector<DecodedSegment>& free, int first, int last) {
    FreeView view;
    const double frames = last - first + 1;
    for (const DecodedSegment& segment : free) {
        const int overlap = std::min(last, segment.last_frame) - std::max(first, segment.first_frame) + 1;
        if (overlap <= 0) continue;
        view.acoustic += static_cast<double>(segment.acoustic_score) * overlap / segment.Frames();
        view.shares[segment.word] += overlap / frames;
    }
    return view;
}

ScoredToken Bracket(const char* token, int at_ms) {
    return ScoredToken{token, 0.0, at_ms, at_ms, {}};
}

void SortCandidates(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
}

} // namespace

PhoneGrammar UtteranceScorer::AlignmentGrammar(const std::vector<ExpectedWord>& words) const {
    PhoneGrammar grammar;
    // Gap states 0..n sit before each word and after the last; pronunciations chain between them.
    const int gaps = static_cast<int>(words.size()) + 1;
    grammar.states = gaps;
    grammar.start = 0;
    grammar.final = gaps - 1;
    // Gaps hold silence only: a loop of free phones there would compete with the words from the first
    // frame on and win the beam (PocketSphinx prunes the expected path away). Speech in a gap is
    // found afterwards, where the free decode hears phones inside the alignment's silence.
    for (int k = 0; k < gaps; ++k)
        grammar.arcs.push_back({k, k, kSilence, settings_.silence_probability});
    for (int k = 0; k + 1 < gaps; ++k) {
        const auto& options = words[static_cast<std::size_t>(k)].pronunciations;
        if (options.empty()) grammar.arcs.push_back({k, k + 1, "", 1.0});
        for (const auto& option : options) {
            int from = k;
            for (std::size_t i = 0; i < option.size(); ++i) {
                const int to = i + 1 == option.size() ? k + 1 : grammar.states++;
                grammar.arcs.push_back({from, to, option[i], 1.0});
                from = to;
            }
        }
    }
    return grammar;
}

std::vector<ScoredToken> UtteranceScorer::Score(PhoneDecoder& decoder, std::span<const std::int16_t> audio,
                                                const std::vector<ExpectedWord>& words) const {
    const std::vector<DecodedSegment> path = decoder.Decode(audio, AlignmentGrammar(words));
    Parse parse;
    parse.words.resize(words.size());
    std::vector<ScoredToken> tokens;
    if (path.empty() || !Match(path, 0, 0, words, parse)) {
        // Nothing aligns (too short, or silence only): every expected phone is judged not said.
        for (const ExpectedWord& word : words) {
            tokens.push_back(Bracket("<s>", 0));
            if (!word.pronunciations.empty()) {
                for (const std::string& phone : word.pronunciations.front())
                    tokens.push_back({phone, 0.0, 0, 0, {}});
            }
            tokens.push_back(Bracket("</s>", 0));
        }
        return tokens;
    }
    const std::vector<DecodedSegment> free = decoder.DecodeFreely(audio);

    auto competitors = [&](const FreeView& view, const std::string& except, double mass) {
        std::vector<Candidate> out;
        double others = 0.0;
        for (const auto& [phone, share] : view.shares) {
            if (phone != except && phone != kSilence) others += share;
        }
        if (others <= 0.0) return out;
        for (const auto& [phone, share] : view.shares) {
            if (phone == except || phone == kSilence) continue;
            const int score = static_cast<int>(std::lround(1000.0 * mass * share / others));
            if (score >= settings_.least_candidate) out.push_back({phone, score});
        }
        return out;
    };
    // Speech inside the alignment's silence: each free-decode phone lying mostly in a gap.
    auto noise = [&](const std::vector<DecodedSegment>& gap) {
        for (const DecodedSegment& silence : gap) {
            for (const DecodedSegment& heard : free) {
                if (heard.word == kSilence) continue;
                const int first = std::max(silence.first_frame, heard.first_frame);
                const int last = std::min(silence.last_frame, heard.last_frame);
                if (2 * (last - first + 1) < heard.Frames()) continue;
                const double clear = std::min(1.0, static_cast<double>(last - first + 1) / heard.Frames());
                ScoredToken token{heard.word, clear, first * kMsPerFrame, (last + 1) * kMsPerFrame, {}};
                token.candidates.push_back({heard.word, static_cast<int>(std::lround(1000.0 * clear))});
                tokens.push_back(std::move(token));
            }
        }
    };

    for (std::size_t k = 0; k < words.size(); ++k) {
        const AlignedWord& aligned = parse.words[k];
        noise(aligned.gap_before);
        const int word_start = aligned.phones.empty() ? (tokens.empty() ? 0 : tokens.back().time_end)
                                                      : aligned.phones.front().first_frame * kMsPerFrame;
        tokens.push_back(Bracket("<s>", word_start));
        // A short phone's own frames say little; the word's fit steadies the judgement.
        double word_forced = 0.0;
        double word_free = 0.0;
        int word_frames = 0;
        for (const DecodedSegment& segment : aligned.phones) {
            word_forced += segment.acoustic_score;
            word_free += ViewOf(free, segment.first_frame, segment.last_frame).acoustic;
            word_frames += segment.Frames();
        }
        const double word_gop = word_frames == 0 ? 0.0 : (word_forced - word_free) / word_frames;
        for (const DecodedSegment& segment : aligned.phones) {
            const FreeView view = ViewOf(free, segment.first_frame, segment.last_frame);
            const double phone_gop = (segment.acoustic_score - view.acoustic) / segment.Frames();
            const double gop = (1.0 - settings_.word_weight) * phone_gop + settings_.word_weight * word_gop;
            const double squeeze = segment.Frames() <= kFewestFrames ? settings_.squeezed_support : 1.0;
            const double support =
                squeeze / (1.0 + std::exp(-(gop - settings_.gop_centre) / settings_.gop_width));
            ScoredToken token{segment.word,
                              0.0,
                              segment.first_frame * kMsPerFrame,
                              (segment.last_frame + 1) * kMsPerFrame,
                              {}};
            const int expected = static_cast<int>(std::lround(1000.0 * support));
            if (expected >= settings_.least_candidate) {
                token.score = support;
                token.candidates.push_back({segment.word, expected});
            }
            const auto others = competitors(view, segment.word, 1.0 - support);
            token.candidates.insert(token.candidates.end(), others.begin(), others.end());
            SortCandidates(token.candidates);
            tokens.push_back(std::move(token));
        }
        tokens.push_back(Bracket("</s>", tokens.back().time_end));
    }
    noise(parse.gap_after);
    return tokens;
}

} // namespace tavimo::server
