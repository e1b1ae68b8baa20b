#include "server/utterance_scorer.h"

#include "server/state_graph.h"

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
    std::size_t first = 0; // index of the first phone in the path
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
        parse.words[word] = AlignedWord{std::move(gap), {}, at};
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
                                         path.begin() + static_cast<std::ptrdiff_t>(at + option.size())},
                                        at};
        if (Match(path, at + option.size(), word + 1, words, parse)) return true;
    }
    return false;
}

// What the free loop says about frames [first, last]: its acoustic score prorated to those frames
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

// The cost (summed distance below each frame's best senone) of the best pass through a phone's three
// states, left to right, over frames [first, last]. Fewer frames than states may end in any state.
double PassCost(const SenoneScores& scores, const AcousticModel::Senones& senones, int first, int last) {
    constexpr double kNever = 1e30;
    double in0 = scores.At(first, senones[0]), in1 = kNever, in2 = kNever;
    for (int t = first + 1; t <= last; ++t) {
        const double next2 = std::min(in2, in1) + scores.At(t, senones[2]);
        const double next1 = std::min(in1, in0) + scores.At(t, senones[1]);
        in0 += scores.At(t, senones[0]);
        in1 = next1;
        in2 = next2;
    }
    return last - first + 1 >= 3 ? in2 : std::min({in0, in1, in2});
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
    const Hearing hearing = decoder.Listen(audio);
    const std::vector<DecodedSegment> path = decoder.Align(hearing, AlignmentGrammar(words));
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
    const AcousticModel& model = decoder.Model();
    const SenoneScores& scores = hearing.scores;
    const std::vector<std::string>& phones = ModelPhones();
    std::vector<int> ids;
    for (const std::string& phone : phones)
        ids.push_back(model.PhoneId(phone));
    const int silence = model.PhoneId("SIL");
    auto id_of = [&](const std::string& word) {
        if (word == kSilence) return silence;
        const auto at = std::find(phones.begin(), phones.end(), word);
        return at == phones.end() ? -1 : ids[static_cast<std::size_t>(at - phones.begin())];
    };
    // Neighbours along the alignment give each phone its context.
    auto context = [&](std::size_t at) {
        const int left = at == 0 ? silence : id_of(path[at - 1].word);
        const int right = at + 1 == path.size() ? silence : id_of(path[at + 1].word);
        return std::pair<int, int>(left < 0 ? silence : left, right < 0 ? silence : right);
    };
    // The speaker's pace: the typical log ratio of a phone's frames to its model's mean length.
    auto stretch = [&](const DecodedSegment& segment) {
        const int self = id_of(segment.word);
        return std::log(segment.Frames() / decoder.ExpectedFrames(self < 0 ? silence : self));
    };
    std::vector<double> stretches;
    for (const DecodedSegment& segment : path) {
        if (segment.word != kSilence) stretches.push_back(stretch(segment));
    }
    double pace = 0.0;
    if (!stretches.empty()) {
        std::nth_element(stretches.begin(), stretches.begin() + stretches.size() / 2, stretches.end());
        pace = stretches[stretches.size() / 2];
    }
    // Goodness per frame: how far the expected phone's model in its context falls behind the best model
    // of any phone over its frames, and how far the alignment falls behind the free loop there. A phone
    // far shorter than its model lasts, at the speaker's pace, was squeezed into audio with no room
    // for it, and loses in proportion.
    auto goodness = [&](const DecodedSegment& segment, std::size_t at, const FreeView& view) {
        const int first = segment.first_frame;
        const int last = std::min(segment.last_frame, scores.Frames() - 1);
        const int self = id_of(segment.word);
        if (self < 0 || silence < 0 || first > last || first < 0) return -1e9;
        const auto [left, right] = context(at);
        const double own = PassCost(scores, model.InContext(self, left, right), first, last);
        double best = own;
        for (const int q : ids) {
            if (q < 0) continue;
            best = std::min({best, PassCost(scores, model.CiSenones(q), first, last),
                             PassCost(scores, model.InContext(q, left, right), first, last)});
        }
        const double frames = last - first + 1;
        return (best - own) / frames +
               settings_.free_weight * (segment.acoustic_score - view.acoustic) / frames +
               settings_.duration_weight * std::min(0.0, stretch(segment) - pace);
    };
    // How much better a free loop of phones explains a word's frames than the word does, per frame of the
    // word, with its neighbours free to move their edges: near 0 when the word fits as well as anything.
    // The phones' own frames cannot see a word that borrowed its neighbours' audio; this can.
    auto loop_gap = [&](std::size_t k) -> double {
        const AlignedWord& word = parse.words[k];
        if (word.phones.empty() || settings_.loop_weight == 0.0) return 0.0;
        std::vector<std::size_t> window;
        if (k > 0 && !parse.words[k - 1].phones.empty()) window.push_back(k - 1);
        window.push_back(k);
        if (k + 1 < words.size() && !parse.words[k + 1].phones.empty()) window.push_back(k + 1);
        std::vector<int> flat;
        for (const std::size_t w : window) {
            for (const DecodedSegment& segment : parse.words[w].phones) {
                flat.push_back(id_of(segment.word));
                if (flat.back() < 0) return 0.0;
            }
        }
        const AlignedWord& front = parse.words[window.front()];
        const AlignedWord& back = parse.words[window.back()];
        const int outer_left = context(front.first).first;
        const int outer_right = context(back.first + back.phones.size() - 1).second;
        auto best = [&](bool loose) {
            StateGraph graph;
            std::vector<StateGraph::Phone> starts, exits;
            std::size_t at = 0;
            for (std::size_t j = 0; j < window.size(); ++j) {
                std::vector<StateGraph::Phone> heads, tails;
                const std::size_t count = parse.words[window[j]].phones.size();
                if (loose && window[j] == k) {
                    const int edge_left = at == 0 ? outer_left : flat[at - 1];
                    const int edge_right = at + count == flat.size() ? outer_right : flat[at + count];
                    for (const int q : ids) {
                        if (q < 0) continue;
                        for (const auto* senones :
                             {&model.CiSenones(q), &model.InContext(q, edge_left, edge_right)}) {
                            const StateGraph::Phone phone = graph.AddPhone(*senones);
                            heads.push_back(phone);
                            tails.push_back(phone);
                        }
                    }
                    for (const auto& tail : tails) {
                        for (const auto& head : heads)
                            graph.Link(tail, head, settings_.loop_switch_cost);
                    }
                } else {
                    StateGraph::Phone previous;
                    for (std::size_t i = 0; i < count; ++i) {
                        const std::size_t g = at + i;
                        const int left = g == 0 ? outer_left : flat[g - 1];
                        const int right = g + 1 == flat.size() ? outer_right : flat[g + 1];
                        const StateGraph::Phone phone = graph.AddPhone(model.InContext(flat[g], left, right));
                        if (i == 0)
                            heads.push_back(phone);
                        else
                            graph.Link(previous, phone);
                        previous = phone;
                    }
                    tails.push_back(previous);
                }
                at += count;
                if (j == 0) {
                    starts = heads;
                } else {
                    const StateGraph::Phone pause = graph.AddPhone(model.CiSenones(silence));
                    for (const auto& exit : exits) {
                        graph.Link(exit, pause);
                        for (const auto& head : heads)
                            graph.Link(exit, head);
                    }
                    for (const auto& head : heads)
                        graph.Link(pause, head);
                }
                exits = tails;
            }
            return graph.BestCost(scores, front.phones.front().first_frame,
                                  std::min(back.phones.back().last_frame, scores.Frames() - 1), starts,
                                  exits);
        };
        int frames = 0;
        for (const DecodedSegment& segment : word.phones)
            frames += segment.Frames();
        const double fixed = best(false);
        const double loose = best(true);
        if (fixed >= 1e29 || loose >= 1e29) return 0.0;
        return (loose - fixed) / frames;
    };
    // The phones the free loop heard over the frames share what the expected phone leaves.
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
    // Speech inside the alignment's silence: each free-loop phone lying mostly in a gap, with room there
    // for a phone.
    auto noise = [&](const std::vector<DecodedSegment>& gap) {
        for (const DecodedSegment& silence_segment : gap) {
            for (const DecodedSegment& heard : hearing.free) {
                if (heard.word == kSilence) continue;
                const int first = std::max(silence_segment.first_frame, heard.first_frame);
                const int last = std::min(silence_segment.last_frame, heard.last_frame);
                // Mostly outside the gap, or too short to be a phone of its own: the edge of a word.
                if (2 * (last - first + 1) < heard.Frames() || last - first + 1 < kFewestFrames) continue;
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
        std::vector<FreeView> views;
        std::vector<double> goodnesses;
        double word_goodness = 0.0;
        int word_frames = 0;
        for (std::size_t i = 0; i < aligned.phones.size(); ++i) {
            const DecodedSegment& segment = aligned.phones[i];
            views.push_back(ViewOf(hearing.free, segment.first_frame, segment.last_frame));
            goodnesses.push_back(goodness(segment, aligned.first + i, views.back()));
            word_goodness += goodnesses.back() * segment.Frames();
            word_frames += segment.Frames();
        }
        // A short phone's own frames say little; the word's fit steadies the judgement.
        if (word_frames > 0)
            word_goodness = word_goodness / word_frames + settings_.loop_weight * loop_gap(k);
        for (std::size_t i = 0; i < aligned.phones.size(); ++i) {
            const DecodedSegment& segment = aligned.phones[i];
            const double judged =
                (1.0 - settings_.word_weight) * goodnesses[i] + settings_.word_weight * word_goodness;
            const double bar =
                settings_.fail_below + (segment.Frames() <= kFewestFrames ? settings_.squeezed_margin : 0.0);

            // Support is a tenth at the bar, so the bar is where the expected phone stops being offered.
            const double centre = bar + settings_.support_width * std::log(9.0);
            const double support = 1.0 / (1.0 + std::exp(-(judged - centre) / settings_.support_width));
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
            const auto others = competitors(views[i], segment.word, 1.0 - support);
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
