#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/competitor_offsets.h"
#include "server/frame_classifier.h"
#include "server/frame_ensemble.h"
#include "server/phone_decoder.h"
#include "server/score_calibration.h"

namespace tavimo::server {

// One word of the expected transcript with every pronunciation the lexicon gives it, as raw
// ARPAbet phones (stress digits removed), the accented ways of saying it that the alignment may take
// instead, and the sounds an accented way of saying it leaves out or replaces. No pronunciation: the
// word cannot be aligned.
struct ExpectedWord {
    std::string key;
    std::vector<std::vector<std::string>> pronunciations;
    std::vector<std::vector<std::string>> variants;
    std::vector<std::string> droppable;
    // The lexicon holds accented variants of it (a word of the accent catalogue), whatever the alignment
    // may take: the app's accent rule reads its candidates.
    bool accented = false;
};

struct Candidate {
    std::string token;
    int score = 0; // 0 to 1000, posterior-like: near 1000 when the sound is clear
    bool operator==(const Candidate&) const = default;
};

// One entry of the token stream: "<s>", "</s>", or a phone (inside brackets: of a word; outside:
// noise). Times are milliseconds of the submitted audio.
struct ScoredToken {
    std::string token;
    double score = 0.0; // phones: 0 when judged not said or said as another sound, else (0, 1]
    int time_start = 0;
    int time_end = 0;
    std::vector<Candidate> candidates;
};

// Tuning of the judgement; the defaults are what the evaluation on real non-native speech chose.
// Goodness is in the decoder's log units per frame (about a tenth of a nat each).
struct ScoringSettings {
    double silence_probability = 0.5;
    // These weigh a phone's evidence into its support, which decides its candidates and, without a score
    // calibration, its score (and they are where the training of a calibration starts).
    double fail_below = -61.0;     // judged goodness under which a phone counts as not said
    double squeezed_margin = 10.0; // how much more a phone aligned to the fewest frames must reach
    double support_width = 8.0;    // slope of the support around that bar
    double word_weight = 0.6;      // share of the word's goodness in each of its phones' judgement
    double free_weight = 0.5;      // share of the comparison with the free phone loop in a phone's goodness
    double duration_weight =
        24.0;                 // loss per unit of log by which a phone falls short of its length at the pace
    double loop_weight = 0.5; // share in a word's goodness of how much better a free loop explains it
    double loop_switch_cost = 1000;   // per change of phone in that loop: keeps it from chopping the audio up
    int least_candidate = 100;        // candidates below this are not offered (keeps "absent" meaning 0)
    double variant_probability = 0.1; // weight of an accented variant's path against the word's own
    double accent_offset =
        10.0; // lead per frame of another phone's fit over the expected one's, at which it is heard
    double accent_width = 4.0; // slope of a competitor's score around that lead
    // Added to every lead trained for a pair over speakers: chosen on the tuning voices to keep correct
    // words near 5% flagged. A lead trained for the pair inside a word is used as it is: its training
    // already placed it between the word's readings and its alternate's.
    double accent_margin = 3.0;
    // An h its fit calls not said, in a word an accent says without it, is said when its frames are
    // this much louder than the recording's quietest stretch and this much softer than the phone it
    // leads into (decibels).
    double breath_above_quiet = 3.0;
    double breath_below_next = 10.0;
    // Per pair of phones, and per pair inside a word, that lead as trained (pairs it lacks use
    // accent_offset); none: the shipped table.
    std::shared_ptr<const CompetitorOffsets> offsets;
    // Whose chances of each phone in the frames of a catalogue word's sounds decide the table's frame
    // odds; none: the shipped one (ShippedAccentFrameClassifier).
    std::shared_ptr<const FrameClassifier> accent_frames;
    // How a phone's evidence becomes its score; the candidates stay the settings'. None: they judge.
    std::shared_ptr<const ScoreCalibration> calibration;
    // Whose chances of each phone in each frame give every phone's frame evidence; none: not computed.
    std::shared_ptr<const FrameEnsemble> frames;
    // How the acoustics are fitted to the speaker before anything is judged; none by default. Scaled and
    // shifted, the train speakers' word discrimination rose from 0.861 to 0.866 (utterance 0.979 to
    // 0.980), but with the competitor offsets trained to match, fewer of the tuning voices' minimal pairs
    // were told apart (0.739 against 0.743, vowels 0.58 against 0.66; each voice left out in turn), and
    // the dev speakers' word discrimination fell (0.895 against 0.903).
    SpeakerAdaptation adaptation;
};

// For training the competitor offsets: one phone of a word aligned along its own pronunciation, with
// how far each model phone's fit leads its own over its frames, per frame (indexed as ModelPhones).
struct SegmentLeads {
    int expected = 0; // index into ModelPhones
    std::vector<double> leads;
    // The expected phone's support (0 to 1): a weakly said phone lets a weaker competitor be heard in its
    // place.
    double support = 0.0;
    // The largest rise of loudness from one frame to the next around the phone's frames (decibels): a
    // stop's burst where a fricative was expected.
    double onset_rise = 0.0;
    // Where the word's accented variants may drop or replace the phone: the accent frame classifier's
    // mean log chance of each class (FrameClasses()) over the same frames. Else empty.
    std::vector<double> chances;
};

// The lead per frame past which `other` is offered at 300 in place of `expected` in a word without a
// lead of its own for them: the pair's over speakers plus the margin, else the default plus the margin.
double PairOffset(const ScoringSettings& settings, const CompetitorOffsets& offsets, int expected, int other);

// The lead of `other` over the expected phone of `segment` (inside the word key `word`) shifted to where
// the app's rule hears it: a weakly said expected phone, or a strong third sound, lets `other` be heard
// below its offset, and this value reaches the offset exactly where `other` is heard. Trained on, it puts
// a word's lead where the app decides rather than where a clearly said phone would.
double DecisiveLead(const ScoringSettings& settings, const CompetitorOffsets& offsets, std::string_view word,
                    const SegmentLeads& segment, int other);

// How clearly a sound an accent drops is said over its frames, from the accent frame classifier's mean
// log chance of each class there (SegmentLeads::chances): the expected phone's less the likeliest of the
// classes `before` and `after` (the phones either side of it in the word, or silence at its edges) and
// silence. A dropped sound leaves its frames to what surrounds it, which the classifier then hears.
double SaidMargin(const std::vector<double>& chances, int expected, int before, int after);

// The judgement the settings alone make of a phone: how far its goodness, steadied by its word's, lies
// above the bar under which it counts as not said.
double SettingsMargin(const ScoringSettings& settings, const PhoneEvidence& evidence);

// For training the judgement: one phone of an expected word as the scorer judged it.
struct JudgedPhone {
    std::size_t word = 0;                  // index into the expected words
    std::optional<PhoneEvidence> evidence; // none: a variant dropped it, or it has no model
    bool breathed = false;                 // an h that counts as said by its loudness whatever its fit
    // The candidates the settings hear there hold the phone itself: the app passes it on that alone.
    bool offered = false;
    bool droppable = false;   // an accented variant of the word may drop it
    bool accent_word = false; // its word has accented variants (see ExpectedWord::accented)
};

// Aligns the expected phones to the audio and judges each against its competitors over its own
// frames (goodness of pronunciation): the expected phone's model in its context against the best of
// every phone's models over the same frames, and the alignment's score against the free phone loop's,
// both steadied by the word's goodness, which also counts how much better a free loop of phones explains
// the word's frames. A word aligned along one of its accented variants reports the phones the variant
// drops as not said (no candidates) and those it adds next to the word's own. The candidates of a phone
// say which sounds its frames hold: a posterior over every phone's fit there, a stop wherever the word's
// onset for it (see CompetitorOffsets) hears its burst, and a sound wherever the word's frame odds for
// it hear it in the accent frame classifier's chances. A sound an accent drops is offered as said by
// the word's cut for it on those chances where the table has one, by the settings' support elsewhere.
class UtteranceScorer {
public:
    explicit UtteranceScorer(ScoringSettings settings = {});

    // The token stream for `words`: for each word "<s>", its phones, "</s>", with noise tokens for
    // speech no word claims. When the audio holds no path through the words at all, each word
    // still gets its brackets and phones, all scored 0.
    // With `leads`, also appends the leads of every phone judged along a word's own pronunciation; with
    // `judged`, what every phone of the words was judged on.
    std::vector<ScoredToken> Score(PhoneDecoder& decoder, std::span<const std::int16_t> audio,
                                   const std::vector<ExpectedWord>& words,
                                   std::vector<SegmentLeads>* leads = nullptr,
                                   std::vector<JudgedPhone>* judged = nullptr) const;

    // The grammar Score aligns with (exposed for tests of its shape).
    PhoneGrammar AlignmentGrammar(const std::vector<ExpectedWord>& words) const;

private:
    ScoringSettings settings_;
    const CompetitorOffsets* offsets_;     // the settings' table or the shipped one
    const FrameClassifier* accent_frames_; // the settings' or the shipped one; may be none
};

} // namespace tavimo::server
