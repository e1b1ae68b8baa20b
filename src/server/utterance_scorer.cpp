#include "server/utterance_scorer.h"

#include "server/accent_frame_classifier.h"
#include "server/state_graph.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tavimo::server {
namespace {

constexpr int kMsPerFrame = 1000 / PhoneDecoder::kFramesPerSecond;
// A phone's model has three states without skips, so the alignment cannot make it shorter than this.
// Phones at that floor are mostly ones the transcript forced into audio that holds no room for them.
constexpr int kFewestFrames = 3;
constexpr std::size_t kSamplesPerFrame = 16000 / PhoneDecoder::kFramesPerSecond;
// The quietest stretch of a recording is found over windows this long (frames).
constexpr int kQuietFrames = 5;
// A stop's burst is looked for this many frames either side of the phone it replaces: the alignment
// often gives a release to the pause or the phone next to it.
constexpr int kOnsetReach = 2;
// A competitor at the offset of its lead scores 300: log(0.3 / 0.7).
constexpr double kLogitOfOffered = -0.8472978603872037;
// The app hears a competitor instead of the expected phone when the expected phone's score leads the
// competitor's by at most this (of 1000, as a share).
constexpr double kHeardWithin = 0.398;

// The alignment read back as words: the gap before each word, the pronunciation taken and its
// phone segments.
struct AlignedWord {
    std::vector<DecodedSegment> gap_before;
    std::vector<DecodedSegment> phones;
    std::size_t first = 0; // index of the first phone in the path
    bool variant = false;  // the path took an accented variant, `phones` follow it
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
    if (words[word].pronunciations.empty()) {
        parse.words[word] = AlignedWord{std::move(gap), {}, at, false};
        return Match(path, at, word + 1, words, parse);
    }
    for (const bool variant : {false, true}) {
        for (const auto& option : variant ? words[word].variants : words[word].pronunciations) {
            if (at + option.size() > path.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < option.size() && same; ++i)
                same = path[at + i].word == option[i];
            if (!same) continue;
            parse.words[word] = AlignedWord{gap,
                                            {path.begin() + static_cast<std::ptrdiff_t>(at),
                                             path.begin() + static_cast<std::ptrdiff_t>(at + option.size())},
                                            at,
                                            variant};
            if (Match(path, at + option.size(), word + 1, words, parse)) return true;
        }
    }
    return false;
}

// One phone to report for a word: the word's own phone, or one its variant added; with the segment of
// the path that said it, or none when the variant dropped it.
struct Slot {
    std::string phone;
    int segment = -1; // index into the aligned word's phones
    bool added = false;
};

// The word's own pronunciation nearest to the variant the path took, phone by phone: kept or replaced
// sounds have the variant's segment, dropped ones none, and added ones come in where the variant has them.
std::vector<Slot> Correspond(const std::vector<std::vector<std::string>>& own,
                             const std::vector<DecodedSegment>& said) {
    std::vector<Slot> best;
    std::size_t best_distance = SIZE_MAX;
    for (const auto& word : own) {
        const std::size_t n = word.size(), m = said.size();
        std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
        for (std::size_t i = 0; i <= n; ++i)
            d[i][0] = i;
        for (std::size_t j = 0; j <= m; ++j)
            d[0][j] = j;
        for (std::size_t i = 1; i <= n; ++i) {
            for (std::size_t j = 1; j <= m; ++j) {
                d[i][j] = std::min({d[i - 1][j - 1] + (word[i - 1] == said[j - 1].word ? 0 : 1),
                                    d[i - 1][j] + 1, d[i][j - 1] + 1});
            }
        }
        if (d[n][m] >= best_distance) continue;
        best_distance = d[n][m];
        std::vector<Slot> slots;
        std::size_t i = n, j = m;
        while (i > 0 || j > 0) {
            if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + (word[i - 1] == said[j - 1].word ? 0 : 1)) {
                slots.push_back({word[i - 1], static_cast<int>(j - 1), false});
                --i;
                --j;
            } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
                slots.push_back({word[i - 1], -1, false});
                --i;
            } else {
                slots.push_back({said[j - 1].word, static_cast<int>(j - 1), true});
                --j;
            }
        }
        std::reverse(slots.begin(), slots.end());
        best = std::move(slots);
    }
    return best;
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

// The mean power of frames [first, last] of the audio in decibels (full scale at about 90); very low
// when none of them is in the audio.
double Loudness(std::span<const std::int16_t> audio, int first, int last) {
    double sum = 0.0;
    std::size_t count = 0;
    const std::size_t end = std::min(audio.size(), static_cast<std::size_t>(last + 1) * kSamplesPerFrame);
    for (std::size_t i = static_cast<std::size_t>(std::max(first, 0)) * kSamplesPerFrame; i < end; ++i) {
        sum += static_cast<double>(audio[i]) * audio[i];
        ++count;
    }
    return count == 0 ? -1e9 : 10.0 * std::log10(sum / static_cast<double>(count) + 1.0);
}

// The loudness of the recording's quietest stretch of kQuietFrames; very high when it is shorter.
double QuietestLoudness(std::span<const std::int16_t> audio) {
    const int frames = static_cast<int>(audio.size() / kSamplesPerFrame);
    double quietest = 1e9;
    for (int t = 0; t + kQuietFrames <= frames; ++t)
        quietest = std::min(quietest, Loudness(audio, t, t + kQuietFrames - 1));
    return quietest;
}

// The loudness of each frame of the audio as the decoder hears it, room noise under it (decibels, as
// Loudness): synthesised speech starts from exact zeros, and a rise out of digital silence would say
// only that, not how the sound began.
std::vector<double> HeardFrameLoudness(std::span<const std::int16_t> audio) {
    const std::vector<std::int16_t> heard = AsHeard(audio);
    std::vector<double> loudness(heard.size() / kSamplesPerFrame);
    for (std::size_t t = 0; t < loudness.size(); ++t)
        loudness[t] = Loudness(heard, static_cast<int>(t), static_cast<int>(t));
    return loudness;
}

// The largest rise of loudness from one frame to the next among frames [from, to] (decibels): a stop's
// release bursts out of its closure, where a fricative's noise swells over several frames. Frames past
// the audio's ends repeat its edge frames; no rise at all is very low.
double OnsetRise(const std::vector<double>& loudness, int from, int to) {
    if (loudness.empty()) return -1e9;
    const int end = static_cast<int>(loudness.size()) - 1;
    const auto at = [&](int t) { return loudness[static_cast<std::size_t>(std::clamp(t, 0, end))]; };
    double rise = -1e9;
    for (int t = from; t < to; ++t)
        rise = std::max(rise, at(t + 1) - at(t));
    return rise;
}

// A free-loop phone lying mostly in the alignment's silence, with room there for a phone, and the
// frames of it inside the silence.
struct GapSpeech {
    const DecodedSegment* heard;
    int first;
    int last;
};

std::vector<GapSpeech> SpeechIn(const std::vector<DecodedSegment>& gap,
                                const std::vector<DecodedSegment>& free) {
    std::vector<GapSpeech> speech;
    for (const DecodedSegment& silence_segment : gap) {
        for (const DecodedSegment& heard : free) {
            if (heard.word == kSilence) continue;
            const int first = std::max(silence_segment.first_frame, heard.first_frame);
            const int last = std::min(silence_segment.last_frame, heard.last_frame);
            // Mostly outside the gap, or too short to be a phone of its own: the edge of a word.
            if (2 * (last - first + 1) < heard.Frames() || last - first + 1 < kFewestFrames) continue;
            speech.push_back({&heard, first, last});
        }
    }
    return speech;
}

ScoredToken Bracket(const char* token, int at_ms) {
    return ScoredToken{token, 0.0, at_ms, at_ms, {}};
}

void SortCandidates(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
}

// The lead per frame past which `other` is offered at 300 in place of `expected` inside `word`: the
// word's own lead, else the pair's.
double OffsetOf(const ScoringSettings& settings, const CompetitorOffsets& offsets, std::string_view word,
                int expected, int other) {
    if (const auto in_word = offsets.OfWord(word, expected, other)) return *in_word;
    return PairOffset(settings, offsets, expected, other);
}

// The share (0 to 1) a competitor scores at `lead` when it is offered at 300 from `offset`.
double CompetitorShare(const ScoringSettings& settings, double lead, double offset) {
    return 1.0 / (1.0 + std::exp(-((lead - offset) / settings.accent_width + kLogitOfOffered)));
}

// The least share (0 to 1) at which the app hears a competitor in place of an expected phone of
// `support`, where the strongest third sound has `third`.
double ShareHeardAt(const ScoringSettings& settings, double support, double third) {
    const double least = settings.least_candidate / 1000.0;
    if (std::lround(1000.0 * support) < settings.least_candidate) return least;
    // Said, the expected phone keeps min(support, 1 - strongest competitor): either the support is within
    // reach, or the competitor (or a stronger third sound) takes enough from it.
    const double taken =
        third >= (1.0 - kHeardWithin) / 2.0 ? 1.0 - third - kHeardWithin : (1.0 - kHeardWithin) / 2.0;
    return std::max(least, std::min(support - kHeardWithin, taken));
}

// How the model fits this speaker at all, read over the speech the free loop hears (speech_loop and
// speech_spread set, the rest left alone): the transcript plays no part, so an impostor's words are not
// lifted by it.
PhoneEvidence SpeakerFit(const Hearing& hearing) {
    const SenoneScores& scores = hearing.scores;
    PhoneEvidence speaker;
    double behind = 0.0, spread = 0.0;
    int speech_frames = 0;
    for (const DecodedSegment& segment : hearing.free) {
        const int last = std::min(segment.last_frame, scores.Frames() - 1);
        if (segment.word == kSilence || segment.first_frame > last) continue;
        behind += segment.acoustic_score;
        for (int t = segment.first_frame; t <= last; ++t) {
            std::int64_t sum = 0;
            for (int q = 0; q < scores.Senones(); ++q)
                sum += scores.At(t, q);
            spread += static_cast<double>(sum) / scores.Senones();
        }
        speech_frames += last - segment.first_frame + 1;
    }
    if (speech_frames > 0) {
        speaker.speech_loop = behind / speech_frames;
        speaker.speech_spread = -spread / speech_frames;
    }
    return speaker;
}

} // namespace

double PairOffset(const ScoringSettings& settings, const CompetitorOffsets& offsets, int expected,
                  int other) {
    return offsets.Of(expected, other).value_or(settings.accent_offset) + settings.accent_margin;
}

double SaidMargin(const std::vector<double>& chances, int expected, int before, int after) {
    const auto at = [&](int c) { return chances[static_cast<std::size_t>(c)]; };
    return at(expected) - std::max({at(before), at(after), at(SilenceClass())});
}

double DecisiveLead(const ScoringSettings& settings, const CompetitorOffsets& offsets, std::string_view word,
                    const SegmentLeads& segment, int other) {
    const auto at = [&segment](int q) { return segment.leads.at(static_cast<std::size_t>(q)); };
    double third = 0.0;
    for (int q = 0; q < static_cast<int>(segment.leads.size()); ++q) {
        if (q == segment.expected || q == other || at(q) < -1e8) continue;
        third = std::max(
            third, CompetitorShare(settings, at(q), OffsetOf(settings, offsets, word, segment.expected, q)));
    }
    const double needed = ShareHeardAt(settings, segment.support, third);
    return at(other) - settings.accent_width * (std::log(needed / (1.0 - needed)) - kLogitOfOffered);
}

double SettingsMargin(const ScoringSettings& settings, const PhoneEvidence& evidence) {
    const double goodness =
        evidence.fit + settings.free_weight * evidence.loop + settings.duration_weight * evidence.shortfall;
    const double word = evidence.word_fit + settings.free_weight * evidence.word_loop +
                        settings.duration_weight * evidence.word_shortfall +
                        settings.loop_weight * evidence.word_gap;
    const double value = (1.0 - settings.word_weight) * goodness + settings.word_weight * word;
    return value - settings.fail_below - (evidence.frames <= kFewestFrames ? settings.squeezed_margin : 0.0);
}

UtteranceScorer::UtteranceScorer(ScoringSettings settings)
    : settings_(std::move(settings)),
      offsets_(settings_.offsets ? settings_.offsets.get() : &CompetitorOffsets::Shipped()),
      accent_frames_(settings_.accent_frames ? settings_.accent_frames.get()
                                             : ShippedAccentFrameClassifier()) {}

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
        const ExpectedWord& word = words[static_cast<std::size_t>(k)];
        if (word.pronunciations.empty()) grammar.arcs.push_back({k, k + 1, "", 1.0});
        auto chain = [&](const std::vector<std::string>& option, double probability) {
            int from = k;
            for (std::size_t i = 0; i < option.size(); ++i) {
                const int to = i + 1 == option.size() ? k + 1 : grammar.states++;
                grammar.arcs.push_back({from, to, option[i], i == 0 ? probability : 1.0});
                from = to;
            }
        };
        for (const auto& option : word.pronunciations)
            chain(option, 1.0);
        if (!word.pronunciations.empty()) {
            for (const auto& option : word.variants)
                chain(option, settings_.variant_probability);
        }
    }
    return grammar;
}

std::vector<ScoredToken> UtteranceScorer::Score(PhoneDecoder& decoder, std::span<const std::int16_t> audio,
                                                const std::vector<ExpectedWord>& words,
                                                std::vector<SegmentLeads>* leads,
                                                std::vector<JudgedPhone>* judged) const {
    const Hearing hearing = decoder.Listen(audio, settings_.adaptation);
    const std::vector<DecodedSegment> path = decoder.Align(hearing, AlignmentGrammar(words));
    Parse parse;
    parse.words.resize(words.size());
    std::vector<ScoredToken> tokens;
    if (path.empty() || !Match(path, 0, 0, words, parse)) {
        // Nothing aligns (too short, or silence only): every expected phone is judged not said.
        for (std::size_t k = 0; k < words.size(); ++k) {
            tokens.push_back(Bracket("<s>", 0));
            if (!words[k].pronunciations.empty()) {
                for (const std::string& phone : words[k].pronunciations.front()) {
                    tokens.push_back({phone, 0.0, 0, 0, {}});
                    if (judged != nullptr) judged->push_back({k, std::nullopt, false});
                }
            }
            tokens.push_back(Bracket("</s>", 0));
        }
        return tokens;
    }
    const AcousticModel& model = decoder.Model();
    const SenoneScores& scores = hearing.scores;
    const std::vector<std::string>& phones = ModelPhones();
    const std::vector<float> frame_inputs =
        settings_.frames ? FrameInputs(hearing, model, settings_.frames->Form()) : std::vector<float>{};
    const std::vector<float> posteriors = settings_.frames
                                              ? settings_.frames->LogPosteriors(frame_inputs, scores.Frames())
                                              : std::vector<float>{};
    // What the accent frame classifier reads, made on first need; the same inputs as the other
    // classifier's where both take in the same features, and then not made twice.
    const bool same_inputs = settings_.frames && accent_frames_ != nullptr &&
                             accent_frames_->Cepstra() == settings_.frames->Cepstra() &&
                             accent_frames_->Form().scaled == settings_.frames->Form().scaled;
    std::optional<std::vector<float>> own_accent_inputs;
    const std::vector<float>* accent_inputs = same_inputs ? &frame_inputs : nullptr;
    // The accent frame classifier's mean log chance of each class over frames [first, last], read from
    // those frames and the few either side that its window sees; empty without one.
    auto accent_chances = [&](int first, int last) {
        std::vector<double> mean;
        if (accent_frames_ == nullptr || first > last) return mean;
        if (accent_inputs == nullptr) {
            own_accent_inputs = FrameInputs(hearing, model, accent_frames_->Form());
            accent_inputs = &*own_accent_inputs;
        }
        const int classes = FrameClasses();
        const int width = accent_frames_->InputsPerFrame();
        const int from = std::max(0, first - accent_frames_->Window());
        const int to = std::min(scores.Frames() - 1, last + accent_frames_->Window());
        const std::vector<float> around(accent_inputs->begin() + static_cast<std::ptrdiff_t>(from) * width,
                                        accent_inputs->begin() + static_cast<std::ptrdiff_t>(to + 1) * width);
        const std::vector<float> chances = accent_frames_->LogPosteriors(around, to - from + 1);
        mean.assign(static_cast<std::size_t>(classes), 0.0);
        for (int t = first; t <= last; ++t) {
            for (int c = 0; c < classes; ++c)
                mean[static_cast<std::size_t>(c)] +=
                    chances[static_cast<std::size_t>((t - from) * classes + c)] / (last - first + 1);
        }
        return mean;
    };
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
    // How each phone's models fit a segment's frames, and the evidence about the phone judged there: how
    // far its models fall behind the best model of any phone over the frames, how far the alignment falls
    // behind the free loop there, and how much shorter than its model lasts at the speaker's pace it is
    // (one squeezed into audio with no room for it).
    struct Fit {
        std::vector<double> costs; // per model phone, the better of its two models (very large: none)
        double frames = 1.0;
        int first = 0, last = -1;              // the frames fitted
        std::optional<PhoneEvidence> evidence; // the phone's own part of it
    };
    auto fit = [&](const DecodedSegment& segment, std::size_t at, const FreeView& view, int self) {
        Fit out;
        const int first = segment.first_frame;
        const int last = std::min(segment.last_frame, scores.Frames() - 1);
        if (self < 0 || silence < 0 || first > last || first < 0) return out;
        const auto [left, right] = context(at);
        const double own = PassCost(scores, model.InContext(self, left, right), first, last);
        double best = own;
        for (const int q : ids) {
            double cost = 1e30;
            if (q >= 0) {
                cost = std::min(PassCost(scores, model.CiSenones(q), first, last),
                                PassCost(scores, model.InContext(q, left, right), first, last));
            }
            out.costs.push_back(cost);
            best = std::min(best, cost);
        }
        out.frames = last - first + 1;
        out.first = first;
        out.last = last;
        PhoneEvidence evidence;
        evidence.fit = (best - own) / out.frames;
        evidence.loop = (segment.acoustic_score - view.acoustic) / out.frames;
        evidence.shortfall = std::min(0.0, stretch(segment) - pace);
        evidence.frames = last - first + 1;
        const auto self_at = std::find(ids.begin(), ids.end(), self);
        if (self_at != ids.end()) {
            const auto expected = static_cast<std::size_t>(self_at - ids.begin());
            evidence.fit_alone = (best - out.costs[expected]) / out.frames;
            evidence.rival = -1e9;
            for (std::size_t q = 0; q < out.costs.size(); ++q) {
                if (q == expected || out.costs[q] >= 1e29) continue;
                const double lead = (out.costs[expected] - out.costs[q]) / out.frames;
                const double offset = offsets_->Of(static_cast<int>(expected), static_cast<int>(q))
                                          .value_or(settings_.accent_offset);
                evidence.rival = std::max(evidence.rival, lead - offset);
            }
            if (evidence.rival < -1e8) evidence.rival = 0.0;
            if (!posteriors.empty()) {
                const int classes = FrameClasses();
                for (int t = first; t <= last; ++t) {
                    const float* frame = posteriors.data() + static_cast<std::size_t>(t) * classes;
                    const float own_chance = frame[expected];
                    evidence.frame_posterior += own_chance;
                    evidence.frame_margin += own_chance - *std::max_element(frame, frame + classes);
                }
                evidence.frame_posterior /= out.frames;
                evidence.frame_margin /= out.frames;
            }
        }
        out.evidence = std::move(evidence);
        return out;
    };
    // How much better a free loop of phones explains a word's frames than the word does, per frame of the
    // word, with its neighbours free to move their edges: near 0 when the word fits as well as anything.
    // The phones' own frames cannot see a word that borrowed its neighbours' audio; this can.
    auto loop_gap = [&](std::size_t k) -> double {
        const AlignedWord& word = parse.words[k];
        if (word.phones.empty() || (!settings_.calibration && settings_.loop_weight == 0.0)) return 0.0;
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
    // The onset of a phone of word k: looked for from kOnsetReach frames before its frames to as many
    // after them, but never inside the words next to it, whose own onsets are no burst of this phone.
    std::optional<std::vector<double>> heard_loudness; // made on first need
    auto onset_rise = [&](const DecodedSegment& segment, std::size_t k) {
        if (!heard_loudness) heard_loudness = HeardFrameLoudness(audio);
        int from = segment.first_frame - kOnsetReach;
        int to = segment.last_frame + kOnsetReach + 1;
        if (k > 0 && !parse.words[k - 1].phones.empty())
            from = std::max(from, parse.words[k - 1].phones.back().last_frame + 1);
        if (k + 1 < words.size() && !parse.words[k + 1].phones.empty())
            to = std::min(to, parse.words[k + 1].phones.front().first_frame - 1);
        return OnsetRise(*heard_loudness, from, to);
    };
    // The sounds a segment's frames hold. Another phone is offered by how much better it fits the frames
    // than the expected one, per frame, beyond what speech that says the expected phone gives: at that
    // offset it scores 300, which is where the app starts to hear it instead (the expected phone then
    // keeps what the strongest competitor leaves, and the two differ by less than 400). The expected phone
    // is offered exactly while the settings judge it said: a phone they score 0 must still fail, and one
    // they judge said must be found (the accent rule hears a dropped sound by its absence). Where the
    // word lists the onset of a stop in place of the expected phone and the loudness around the segment
    // rises past it, the stop is heard whatever its fit: the models fit a burst and the fricative's noise
    // alike, where the loudness tells them apart. So is a sound whose chance in the accent frame
    // classifier passes the word's frame odds for it: the classifier has heard voices read the word and
    // its alternate, which the models' fit over speakers never has.
    auto heard = [&](const Fit& f, const DecodedSegment& segment, std::size_t k, int expected_index,
                     const std::string& expected, double support) {
        const std::string& word = words[k].key;
        std::vector<Candidate> out;
        const bool said = std::lround(1000.0 * support) >= settings_.least_candidate;
        if (f.costs.empty() || expected_index < 0) {
            if (said) out.push_back({expected, static_cast<int>(std::lround(1000.0 * support))});
            return out;
        }
        const double own = f.costs[static_cast<std::size_t>(expected_index)];
        std::vector<double> shares(f.costs.size(), 0.0);
        for (std::size_t q = 0; q < f.costs.size(); ++q) {
            if (static_cast<int>(q) == expected_index || f.costs[q] >= 1e29) continue;
            const double lead = (own - f.costs[q]) / f.frames;
            shares[q] = CompetitorShare(
                settings_, lead, OffsetOf(settings_, *offsets_, word, expected_index, static_cast<int>(q)));
        }
        // A point over the least share the app hears, so that rounding to its scale keeps it heard.
        auto hear = [&](std::size_t q) {
            double third = 0.0;
            for (std::size_t r = 0; r < shares.size(); ++r) {
                if (r != q) third = std::max(third, shares[r]);
            }
            shares[q] = std::max(shares[q], ShareHeardAt(settings_, support, third) + 0.001);
        };
        if (offsets_->HasOnsets(word, expected_index)) {
            const double rise = onset_rise(segment, k);
            for (std::size_t q = 0; q < f.costs.size(); ++q) {
                const auto onset = offsets_->OnsetOf(word, expected_index, static_cast<int>(q));
                if (onset && f.costs[q] < 1e29 && rise > *onset) hear(q);
            }
        }
        if (accent_frames_ != nullptr && offsets_->HasFrameOdds(word, expected_index)) {
            const std::vector<double> chances = accent_chances(f.first, f.last);
            const double own_chance = chances[static_cast<std::size_t>(expected_index)];
            for (std::size_t q = 0; q < f.costs.size(); ++q) {
                const auto odds = offsets_->FrameOddsOf(word, expected_index, static_cast<int>(q));
                if (odds && f.costs[q] < 1e29 && chances[q] - own_chance > *odds) hear(q);
            }
        }
        double strongest = 0.0;
        std::vector<Candidate> others;
        for (std::size_t q = 0; q < shares.size(); ++q) {
            const int score = static_cast<int>(std::lround(1000.0 * shares[q]));
            strongest = std::max(strongest, shares[q]);
            if (score >= settings_.least_candidate) others.push_back({phones[q], score});
        }
        if (said) {
            const double kept = std::min(support, 1.0 - strongest);
            out.push_back({expected, std::max(settings_.least_candidate,
                                              static_cast<int>(std::lround(1000.0 * kept)))});
        }
        out.insert(out.end(), others.begin(), others.end());
        return out;
    };
    // Speech inside the alignment's silence comes out as noise tokens.
    auto noise = [&](const std::vector<DecodedSegment>& gap) {
        for (const GapSpeech& speech : SpeechIn(gap, hearing.free)) {
            const double clear =
                std::min(1.0, static_cast<double>(speech.last - speech.first + 1) / speech.heard->Frames());
            ScoredToken token{
                speech.heard->word, clear, speech.first * kMsPerFrame, (speech.last + 1) * kMsPerFrame, {}};
            token.candidates.push_back({speech.heard->word, static_cast<int>(std::lround(1000.0 * clear))});
            tokens.push_back(std::move(token));
        }
    };

    // A breathed h is weak, and the models fit it so loosely that its fit alone calls it not said: in a
    // word an accent says without its h, that alone would hear the accent in correct speech. Yet
    // breath is louder than the recording's pauses and far softer than the vowel it leads into, while
    // the onset of a vowel that the alignment forced into an h (the h was dropped) is nearly as loud
    // as the vowel itself.
    const double quietest = QuietestLoudness(audio);
    auto breathed = [&](const DecodedSegment& segment, const DecodedSegment& next) {
        const double loudness = Loudness(audio, segment.first_frame, segment.last_frame);
        return loudness >= quietest + settings_.breath_above_quiet &&
               loudness <= Loudness(audio, next.first_frame, next.last_frame) - settings_.breath_below_next;
    };
    // Speech the free loop hears in a gap, up against a word's first or last phone: the frame the phone's
    // frames reach out to with it, if any. An edge sound that fits the expected phone badly (a v where
    // the word has w) is often left out of the phone and given to the pause next to it, where the phone's
    // own frames no longer hear it.
    auto reach = [&](const std::vector<DecodedSegment>& gap, const DecodedSegment& edge,
                     bool before) -> std::optional<int> {
        std::optional<int> out;
        for (const GapSpeech& speech : SpeechIn(gap, hearing.free)) {
            if (before && speech.heard->last_frame >= edge.first_frame - 1 && speech.first < edge.first_frame)
                out = std::min(out.value_or(speech.first), speech.first);
            if (!before && speech.heard->first_frame <= edge.last_frame + 1 && speech.last > edge.last_frame)
                out = std::max(out.value_or(speech.last), speech.last);
        }
        return out;
    };
    // Only a calibration weighs them, or the training that fits one.
    const PhoneEvidence speaker =
        settings_.calibration || judged != nullptr ? SpeakerFit(hearing) : PhoneEvidence{};
    for (std::size_t k = 0; k < words.size(); ++k) {
        const AlignedWord& aligned = parse.words[k];
        const std::vector<DecodedSegment>& gap_after =
            k + 1 < words.size() ? parse.words[k + 1].gap_before : parse.gap_after;
        noise(aligned.gap_before);
        std::vector<Slot> slots;
        if (aligned.variant) {
            slots = Correspond(words[k].pronunciations, aligned.phones);
        } else {
            for (std::size_t i = 0; i < aligned.phones.size(); ++i)
                slots.push_back({aligned.phones[i].word, static_cast<int>(i), false});
        }
        std::vector<Fit> fits(slots.size());
        // The fits the candidates are read from: a phone an accent replaces, at the word's edge, also
        // over the speech next to it in the pause.
        std::vector<Fit> heard_fits(slots.size());
        const auto& droppable = words[k].droppable;
        bool any_frames = false;
        for (std::size_t s = 0; s < slots.size(); ++s) {
            if (slots[s].segment < 0) continue;
            const auto i = static_cast<std::size_t>(slots[s].segment);
            const DecodedSegment& segment = aligned.phones[i];
            fits[s] =
                fit(segment, aligned.first + i, ViewOf(hearing.free, segment.first_frame, segment.last_frame),
                    id_of(slots[s].phone));
            any_frames = true;
            heard_fits[s] = fits[s];
            if (std::find(droppable.begin(), droppable.end(), slots[s].phone) == droppable.end()) continue;
            DecodedSegment reached = segment;
            if (i == 0) {
                if (const auto first = reach(aligned.gap_before, segment, true)) reached.first_frame = *first;
            }
            if (i + 1 == aligned.phones.size()) {
                if (const auto last = reach(gap_after, segment, false)) reached.last_frame = *last;
            }
            if (reached.first_frame != segment.first_frame || reached.last_frame != segment.last_frame) {
                heard_fits[s] =
                    fit(reached, aligned.first + i,
                        ViewOf(hearing.free, reached.first_frame, reached.last_frame), id_of(slots[s].phone));
            }
        }
        // A short phone's own frames say little; the word's fit steadies the judgement.
        PhoneEvidence word_evidence = speaker;
        word_evidence.word_gap = any_frames ? loop_gap(k) : 0.0;
        int word_frames = 0;
        for (const Fit& f : fits)
            word_frames += f.evidence ? f.evidence->frames : 0;
        bool weakest_seen = false;
        for (std::size_t s = 0; s < slots.size(); ++s) {
            if (!fits[s].evidence) continue;
            const PhoneEvidence& own = *fits[s].evidence;
            const double share = static_cast<double>(own.frames) / word_frames;
            word_evidence.word_fit += share * own.fit;
            word_evidence.word_loop += share * own.loop;
            word_evidence.word_shortfall += share * own.shortfall;
            word_evidence.word_frame_posterior += share * own.frame_posterior;
            word_evidence.word_frame_margin += share * own.frame_margin;
            word_evidence.word_weakest =
                weakest_seen ? std::min(word_evidence.word_weakest, own.fit) : own.fit;
            weakest_seen = true;
        }
        auto evidence_of = [&](std::size_t s) -> std::optional<PhoneEvidence> {
            if (!fits[s].evidence) return std::nullopt;
            PhoneEvidence evidence = word_evidence;
            const PhoneEvidence& own = *fits[s].evidence;
            evidence.phone = slots[s].phone;
            evidence.fit = own.fit;
            evidence.fit_alone = own.fit_alone;
            evidence.loop = own.loop;
            evidence.shortfall = own.shortfall;
            evidence.rival = own.rival;
            evidence.frames = own.frames;
            evidence.frame_posterior = own.frame_posterior;
            evidence.frame_margin = own.frame_margin;
            return evidence;
        };
        auto judged_phone = [&](std::size_t s, bool inside) {
            const DecodedSegment& segment = aligned.phones[static_cast<std::size_t>(slots[s].segment)];
            const auto evidence = evidence_of(s);
            const auto at = std::find(phones.begin(), phones.end(), slots[s].phone);
            const int expected_index = at == phones.end() ? -1 : static_cast<int>(at - phones.begin());
            // The settings decide what the candidates hear; a calibration, the phone's score. Support is a
            // tenth at the bar, so the bar is where the expected phone stops being offered.
            double support = 0.0;
            if (evidence) {
                const double margin = SettingsMargin(settings_, *evidence);
                support = 1.0 / (1.0 + std::exp(-(margin / settings_.support_width - std::log(9.0))));
            }
            const double least = settings_.least_candidate / 1000.0;
            const bool breath =
                slots[s].phone == "HH" &&
                std::find(droppable.begin(), droppable.end(), "HH") != droppable.end() &&
                s + 1 < slots.size() && slots[s + 1].segment >= 0 &&
                breathed(segment, aligned.phones[static_cast<std::size_t>(slots[s + 1].segment)]);
            if (support < least && breath) support = least;
            const bool may_drop =
                std::find(droppable.begin(), droppable.end(), slots[s].phone) != droppable.end();
            if (leads != nullptr && !aligned.variant && expected_index >= 0 && !heard_fits[s].costs.empty()) {
                SegmentLeads lead{expected_index,
                                  {},
                                  support,
                                  onset_rise(segment, k),
                                  may_drop ? accent_chances(heard_fits[s].first, heard_fits[s].last)
                                           : std::vector<double>{}};
                const double own = heard_fits[s].costs[static_cast<std::size_t>(expected_index)];
                for (const double cost : heard_fits[s].costs)
                    lead.leads.push_back(cost >= 1e29 ? -1e9 : (own - cost) / heard_fits[s].frames);
                leads->push_back(std::move(lead));
            }
            // A sound an accent drops is said by the word's cut on the accent frame classifier's chances,
            // where the table has one, both ways: the settings' support and the breath rule were never
            // shown a voice reading the word without the sound, and in a timbre the cut's voices did not
            // read in, a dropped h's frames keep the support of a breathed one.
            if (accent_frames_ != nullptr && may_drop && !aligned.variant && expected_index >= 0 &&
                !heard_fits[s].costs.empty()) {
                if (const auto cut = offsets_->SaidCutOf(words[k].key, expected_index)) {
                    auto class_of = [&](std::size_t t) {
                        const auto found = std::find(phones.begin(), phones.end(), slots[t].phone);
                        return found == phones.end() ? SilenceClass()
                                                     : static_cast<int>(found - phones.begin());
                    };
                    const int before = s > 0 ? class_of(s - 1) : SilenceClass();
                    const int after = s + 1 < slots.size() ? class_of(s + 1) : SilenceClass();
                    const double margin = SaidMargin(accent_chances(heard_fits[s].first, heard_fits[s].last),
                                                     expected_index, before, after);
                    support = margin >= *cut ? std::max(support, least)
                                             : std::min(support, (settings_.least_candidate - 1) / 1000.0);
                }
            }
            ScoredToken token{slots[s].phone,
                              0.0,
                              segment.first_frame * kMsPerFrame,
                              (segment.last_frame + 1) * kMsPerFrame,
                              {}};
            token.candidates = heard(heard_fits[s], segment, k, expected_index, slots[s].phone, support);
            const bool offered =
                !token.candidates.empty() && token.candidates.front().token == slots[s].phone;
            if (judged != nullptr && inside)
                judged->push_back({k, evidence, breath, offered, may_drop, words[k].accented});
            if (!settings_.calibration) {
                if (offered) token.score = support;
            } else if (evidence && settings_.calibration->Passes(*evidence)) {
                token.score = settings_.calibration->Support(*evidence);
            } else if (offered &&
                       Withholds(settings_.calibration->withhold, words[k].accented, may_drop, breath)) {
                // Kept where the accent rule would otherwise hear a sound dropped that the settings hear.
                token.candidates.erase(token.candidates.begin());
            }
            SortCandidates(token.candidates);
            return token;
        };
        // Sounds a variant adds before or after the word's own are speech next to the word.
        std::size_t begin = 0, end = slots.size();
        while (begin < end && slots[begin].added)
            ++begin;
        while (end > begin && slots[end - 1].added)
            --end;
        for (std::size_t s = 0; s < begin; ++s)
            tokens.push_back(judged_phone(s, false));
        const bool opens = begin < slots.size() && slots[begin].segment >= 0;
        const int word_start =
            opens ? aligned.phones[static_cast<std::size_t>(slots[begin].segment)].first_frame * kMsPerFrame
                  : (tokens.empty() ? 0 : tokens.back().time_end);
        tokens.push_back(Bracket("<s>", word_start));
        for (std::size_t s = begin; s < end; ++s) {
            if (slots[s].segment >= 0) {
                tokens.push_back(judged_phone(s, true));
            } else {
                const int at_ms = tokens.back().time_end;
                tokens.push_back({slots[s].phone, 0.0, at_ms, at_ms, {}});
                if (judged != nullptr) judged->push_back({k, std::nullopt, false});
            }
        }
        tokens.push_back(Bracket("</s>", tokens.back().time_end));
        for (std::size_t s = end; s < slots.size(); ++s)
            tokens.push_back(judged_phone(s, false));
    }
    noise(parse.gap_after);
    return tokens;
}

} // namespace tavimo::server
