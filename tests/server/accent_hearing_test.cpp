// The pieces that let the server hear accents: the lexicon's accented variants, the words the alignment
// may take, and the trained competitor offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/resources.h"
#include "engine/speech_synthesizer.h"
#include "server/accent_variants.h"
#include "server/competitor_offsets.h"
#include "server/expected_words.h"
#include "server/phone_decoder.h"
#include "server/utterance_scorer.h"
#include "support/test_folders.h"
#include "voice/espeak_phonemes.h"
#include "voice/lexicon.h"

namespace tavimo::server {
namespace {

const MERAK::LQ::Lexicon& SmallLexicon() {
    static const MERAK::LQ::Lexicon lexicon("BAG  B AE1 G\n"
                                            "BAG_G_K  B AE1 K\n"
                                            "BATH  B AE1 TH\n"
                                            "BOOK  B UH1 K\n"
                                            "BOOK_END_IY  B UH K IY\n"
                                            "HOTEL  HH OW0 T EH1 L\n"
                                            "HOTEL_NO_H  OW0 T EH1 L\n"
                                            "HOUSE  HH AW1 S\n"
                                            "HOUSE_NO_H  AW S\n"
                                            "HOUSE_S_Z  HH AW Z\n"
                                            "MOUTH  M AW1 TH\n"
                                            "MOUTH_TH_T  M AW1 T\n"
                                            "WALK  W AO1 K\n"
                                            "WALK_W_V  V AO1 K\n"

                                            "ORPHAN_X  AA R\n");
    return lexicon;
}

int Phone(const char* name) {
    const auto& phones = ModelPhones();
    return static_cast<int>(std::find(phones.begin(), phones.end(), name) - phones.begin());
}

TEST(AccentHearingTest, VariantsAreTheLexiconKeysThatExtendAWordKey) {
    const AccentVariants variants(SmallLexicon());
    EXPECT_EQ(variants.KeysOf("HOUSE"), (std::vector<std::string>{"HOUSE_NO_H", "HOUSE_S_Z"}));
    EXPECT_EQ(variants.KeysOf("BOOK"), (std::vector<std::string>{"BOOK_END_IY"}));
    EXPECT_TRUE(variants.KeysOf("ORPHAN").empty()); // no word of that key
    EXPECT_TRUE(variants.KeysOf("HOUSE_NO_H").empty());
}

TEST(AccentHearingTest, OnlyVariantsThatAddASoundGetAPathOfTheirOwn) {
    const AccentVariants variants(SmallLexicon());
    const auto words = ExpectedWords("HOUSE BOOK", SmallLexicon(), variants);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].pronunciations, (std::vector<std::vector<std::string>>{{"HH", "AW", "S"}}));
    EXPECT_TRUE(words[0].variants.empty()); // dropped and replaced sounds stay on the word's own path
    EXPECT_EQ(words[1].variants, (std::vector<std::vector<std::string>>{{"B", "UH", "K", "IY"}}));
    // What an accent leaves out or replaces, whether or not it has a path.
    EXPECT_EQ(words[0].droppable, (std::vector<std::string>{"HH", "S"}));
    EXPECT_TRUE(words[1].droppable.empty());
    // Both have accented variants, whatever kind; BATH has none.
    EXPECT_TRUE(words[0].accented);
    EXPECT_TRUE(words[1].accented);
    EXPECT_FALSE(ExpectedWords("BATH", SmallLexicon(), variants).at(0).accented);

    ScoringSettings settings;
    settings.variant_probability = 0.25;
    const PhoneGrammar grammar = UtteranceScorer(settings).AlignmentGrammar(words);
    // Gap 1 to gap 2 through the variant: its first arc carries the variant's weight, the rest none.
    std::vector<std::string> chain;
    int at = 1;
    double first = 0.0;
    while (at != 2) {
        const auto arc =
            std::find_if(grammar.arcs.begin(), grammar.arcs.end(), [&](const PhoneGrammar::Arc& a) {
                return a.from == at && a.word != kSilence && (at != 1 || a.probability < 1.0);
            });
        ASSERT_NE(arc, grammar.arcs.end());
        if (at == 1) first = arc->probability;
        chain.push_back(arc->word);
        at = arc->to;
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"B", "UH", "K", "IY"}));
    EXPECT_DOUBLE_EQ(first, 0.25);
}

// eSpeak NG reading ARPAbet phones, as the server receives it.
std::vector<std::int16_t> Read(const std::vector<std::string>& phones, const char* voice, int rate) {
    const auto speech = engine::SpeechSynthesizer::Instance().SpeakPhonemes(
        MERAK::LQ::EspeakMnemonics(phones), {voice, rate, 50});
    std::vector<std::int16_t> pcm;
    for (const float sample : speech.samples)
        pcm.push_back(static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)));
    return pcm;
}

// The word's first phone in a token stream of one word.
const ScoredToken& FirstPhone(const std::vector<ScoredToken>& tokens) {
    const auto opening =
        std::find_if(tokens.begin(), tokens.end(), [](const auto& t) { return t.token == "<s>"; });
    if (opening == tokens.end() || opening + 1 == tokens.end())
        throw std::runtime_error("no word in the tokens");
    return *(opening + 1);
}

bool Offered(const ScoredToken& token, const std::string& phone) {
    return std::any_of(token.candidates.begin(), token.candidates.end(),
                       [&](const Candidate& c) { return c.token == phone; });
}

// Synthesised h is breath so weak that its fit alone calls it not said, which made correct words look
// like the dropped-h accent; its loudness between the pauses and the vowel tells it from a vowel onset
// forced into the h's place.
TEST(AccentHearingTest, AWeakHIsHeardByItsLoudnessAndADroppedOneIsNot) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const auto words = ExpectedWords("HOTEL", SmallLexicon(), AccentVariants(SmallLexicon()));
    // A table without the word's cut for its h, which would decide instead of the loudness.
    ScoringSettings settings;
    settings.offsets = std::make_shared<CompetitorOffsets>();
    ScoringSettings deaf = settings;
    deaf.breath_below_next = 1e9;
    const UtteranceScorer hearing(settings), fit_only(deaf);
    int needed_loudness = 0;
    for (const char* voice : {"en-us", "en"}) {
        for (const int rate : {140, 180}) {
            const auto said = Read({"HH", "OW0", "T", "EH1", "L"}, voice, rate);
            const auto dropped = Read({"OW0", "T", "EH1", "L"}, voice, rate);
            const ScoredToken heard = FirstPhone(hearing.Score(decoder, said, words));
            ASSERT_EQ(heard.token, "HH");
            EXPECT_TRUE(Offered(heard, "HH")) << voice << " " << rate;
            EXPECT_GT(heard.score, 0.0);
            needed_loudness += !Offered(FirstPhone(fit_only.Score(decoder, said, words)), "HH");
            EXPECT_FALSE(Offered(FirstPhone(hearing.Score(decoder, dropped, words)), "HH"))
                << voice << " " << rate;
        }
    }
    // The readings are ones where fit alone misses the h.
    EXPECT_GT(needed_loudness, 0);
}

// A v said where the word has w is often left out of the w by the alignment and given to the pause
// before the word; the w's candidates must still hear it there, and must not hear a v in a clear w.
TEST(AccentHearingTest, AReplacedSoundPushedIntoThePauseIsStillHeardAtTheWordsEdge) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const auto words = ExpectedWords("WALK", SmallLexicon(), AccentVariants(SmallLexicon()));
    ScoringSettings settings;
    settings.offsets = std::make_shared<CompetitorOffsets>();
    const UtteranceScorer scorer(settings);
    auto lead_of_v = [&](const std::vector<std::string>& phones, const char* voice, int rate) {
        std::vector<SegmentLeads> leads;
        scorer.Score(decoder, Read(phones, voice, rate), words, &leads);
        if (leads.empty() || leads.front().expected != Phone("W")) throw std::runtime_error("W not aligned");
        return leads.front().leads[static_cast<std::size_t>(Phone("V"))];
    };
    for (const int rate : {140, 180}) {
        const double correct = lead_of_v({"W", "AO1", "K"}, "en-gb-scotland", rate);
        const double accented = lead_of_v({"V", "AO1", "K"}, "en-gb-scotland", rate);
        EXPECT_GT(accented, correct + 20.0) << rate;
    }
}

// The app hears a sound in place of the expected phone when its candidate is offered and the expected
// phone's score (0 when it is not offered) leads it by at most 398.
bool HeardInstead(const ScoredToken& token, const std::string& other) {
    int expected = 0, instead = 0;
    for (const Candidate& candidate : token.candidates) {
        if (candidate.token == token.token) expected = candidate.score;
        if (candidate.token == other) instead = candidate.score;
    }
    return instead > 1 && expected - instead <= 398;
}

// A word's lead trained on the decisive lead must sit where the app's rule turns: just under it the sound
// is heard, just over it not, whether the expected phone is clearly said (the lead itself decides) or
// weakly (a weaker competitor is heard, so the decisive lead lies above the lead).
TEST(AccentHearingTest, TheDecisiveLeadIsWhereTheAppStartsToHearTheSound) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    struct Case {
        const char* word;
        std::vector<std::string> said;
        std::size_t at; // the phone replaced
        const char* other;
        const char* voice;
    };
    const Case cases[] = {
        {"WALK", {"V", "AO1", "K"}, 0, "V", "en-gb-scotland"},
        {"WALK", {"W", "AO1", "K"}, 0, "V", "en-us"},
        {"BAG", {"B", "AE1", "G"}, 2, "K", "en-gb-scotland"},
        {"BAG", {"B", "AE1", "K"}, 2, "K", "en"},
    };
    ScoringSettings settings;
    settings.offsets = std::make_shared<CompetitorOffsets>();
    double largest_shift = 0.0;
    for (const Case& c : cases) {
        const auto words = ExpectedWords(c.word, SmallLexicon(), AccentVariants(SmallLexicon()));
        const auto audio = Read(c.said, c.voice, 140);
        std::vector<SegmentLeads> leads;
        UtteranceScorer(settings).Score(decoder, audio, words, &leads);
        ASSERT_GT(leads.size(), c.at) << c.word;
        const int expected = leads[c.at].expected;
        const double decisive =
            DecisiveLead(settings, *settings.offsets, c.word, leads[c.at], Phone(c.other));
        largest_shift =
            std::max(largest_shift, decisive - leads[c.at].leads[static_cast<std::size_t>(Phone(c.other))]);
        for (const double step : {-0.3, 0.3}) {
            ScoringSettings trained = settings;
            auto table = std::make_shared<CompetitorOffsets>();
            table->SetForWord(c.word, expected, Phone(c.other), decisive - step);
            trained.offsets = table;
            const auto tokens = UtteranceScorer(trained).Score(decoder, audio, words);
            const auto opening =
                std::find_if(tokens.begin(), tokens.end(), [](const auto& t) { return t.token == "<s>"; });
            ASSERT_LT(static_cast<std::size_t>(opening - tokens.begin()) + 1 + c.at, tokens.size());
            const ScoredToken& phone = *(opening + 1 + static_cast<std::ptrdiff_t>(c.at));
            EXPECT_EQ(HeardInstead(phone, c.other), step > 0)
                << c.word << " " << c.voice << " line " << decisive - step;
        }
    }
    // Some of the readings say the expected phone weakly enough to move the point.
    EXPECT_GT(largest_shift, 1.0);
}

// A T said for the TH of "bath" bursts out of its closure, where the TH's noise fades in; the models
// fit a burst about as well as the fricative, so the word's onset decides. Past it the stop is heard
// whatever the lead says; a smooth fricative, or a table without the onset, hears nothing new.
TEST(AccentHearingTest, ABurstInPlaceOfAFricativeIsHeardAsTheStopPastTheWordsOnset) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const auto words = ExpectedWords("BATH", SmallLexicon(), AccentVariants(SmallLexicon()));
    // The lead alone never hears the T here.
    auto deaf = std::make_shared<CompetitorOffsets>();
    deaf->SetForWord("BATH", Phone("TH"), Phone("T"), 1000.0);
    auto onset = std::make_shared<CompetitorOffsets>(*deaf);
    onset->SetOnset("BATH", Phone("TH"), Phone("T"), 10.0);
    ScoringSettings by_lead, by_onset;
    by_lead.offsets = deaf;
    by_onset.offsets = onset;
    auto fricative = [](const std::vector<ScoredToken>& tokens) {
        const auto at =
            std::find_if(tokens.begin(), tokens.end(), [](const auto& t) { return t.token == "TH"; });
        if (at == tokens.end()) throw std::runtime_error("no TH in the tokens");
        return *at;
    };
    for (const char* voice : {"en-us", "en-gb-scotland"}) {
        const auto smooth = Read({"B", "AE1", "TH"}, voice, 140);
        const ScoredToken th = fricative(UtteranceScorer(by_onset).Score(decoder, smooth, words));
        EXPECT_FALSE(HeardInstead(th, "T")) << voice;
        // The fricative's frames become a closure (exact zeros: the room noise is put under them) and
        // a release: 10 ms of loud noise fading over the next 20.
        auto burst = smooth;
        const std::size_t from = static_cast<std::size_t>(th.time_start) * 16;
        const std::size_t to = std::min(burst.size(), static_cast<std::size_t>(th.time_end) * 16);
        ASSERT_LT(from + 800, to) << voice;
        const std::size_t release = (from + to) / 2;
        std::uint32_t state = 12345;
        for (std::size_t i = from; i < to; ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
            const double fade =
                i < release ? 0.0 : std::max(0.0, 1.0 - std::max(0.0, i - release - 160.0) / 320.0);
            burst[i] = static_cast<std::int16_t>(std::lround(12000.0 * fade * noise));
        }
        EXPECT_TRUE(HeardInstead(fricative(UtteranceScorer(by_onset).Score(decoder, burst, words)), "T"))
            << voice;
        EXPECT_FALSE(HeardInstead(fricative(UtteranceScorer(by_lead).Score(decoder, burst, words)), "T"))
            << voice;
    }
}

// The accent frame classifier hears in a word's phone what the models' fit over speakers may not; past
// the word's frame odds for a sound, the sound is heard whatever the lead says. The training reads the
// same odds from a reading's leads. A classifier that finds T likelier than TH by 5 everywhere shows both.
TEST(AccentHearingTest, ASoundIsHeardWhereTheAccentFrameClassifiersOddsOfItPassTheWords) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const auto words = ExpectedWords("MOUTH", SmallLexicon(), AccentVariants(SmallLexicon()));
    auto classifier = std::make_shared<FrameClassifier>(FrameClassifier::Shape{0, {1}});
    classifier->layers.back().bias[static_cast<std::size_t>(Phone("T"))] = 5.0F;
    auto table_with = [](double odds) {
        auto table = std::make_shared<CompetitorOffsets>();
        table->SetForWord("MOUTH", Phone("TH"), Phone("T"), 1000.0); // the lead alone never hears the T
        if (!std::isnan(odds)) table->SetFrameOdds("MOUTH", Phone("TH"), Phone("T"), odds);
        return table;
    };
    auto th_of = [](const std::vector<ScoredToken>& tokens) {
        const auto at =
            std::find_if(tokens.begin(), tokens.end(), [](const auto& t) { return t.token == "TH"; });
        if (at == tokens.end()) throw std::runtime_error("no TH in the tokens");
        return *at;
    };
    const auto audio = Read({"M", "AW1", "TH"}, "en-us", 140);
    struct Case {
        double odds; // NaN: no line
        bool heard;
    };
    for (const Case c : {Case{4.9, true}, Case{5.1, false}, Case{std::nan(""), false}}) {
        ScoringSettings settings;
        settings.offsets = table_with(c.odds);
        settings.accent_frames = classifier;
        std::vector<SegmentLeads> leads;
        const auto tokens = UtteranceScorer(settings).Score(decoder, audio, words, &leads);
        EXPECT_EQ(HeardInstead(th_of(tokens), "T"), c.heard) << c.odds;
        // Only the phone an accent replaces has chances to train on: M and AW have none.
        ASSERT_EQ(leads.size(), 3u);
        EXPECT_TRUE(leads[0].chances.empty());
        EXPECT_TRUE(leads[1].chances.empty());
        ASSERT_EQ(leads[2].chances.size(), static_cast<std::size_t>(FrameClasses()));
        EXPECT_NEAR(leads[2].chances[static_cast<std::size_t>(Phone("T"))] -
                        leads[2].chances[static_cast<std::size_t>(Phone("TH"))],
                    5.0, 1e-4);
    }
}

// Where the table cuts a word's dropped sound, the accent frame classifier's chances decide whether it
// was said, both ways: a breathed h its fit alone calls not said is said past the cut, and a clear one
// is not below it. A classifier that finds HH likelier than every other class by 5 everywhere puts the
// margin at 5 in every reading.
TEST(AccentHearingTest, ADroppedSoundIsSaidWhereItsMarginPassesTheWordsCut) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const auto words = ExpectedWords("HOTEL", SmallLexicon(), AccentVariants(SmallLexicon()));
    auto classifier = std::make_shared<FrameClassifier>(FrameClassifier::Shape{0, {1}});
    classifier->layers.back().bias[static_cast<std::size_t>(Phone("HH"))] = 5.0F;
    auto settings_with = [&](double cut) {
        ScoringSettings settings;
        settings.breath_below_next = 1e9; // only the fit and the cut decide
        auto table = std::make_shared<CompetitorOffsets>();
        if (!std::isnan(cut)) table->SetSaidCut("HOTEL", Phone("HH"), cut);
        settings.offsets = table;
        settings.accent_frames = classifier;
        return settings;
    };
    int missed_without_cut = 0;
    for (const char* voice : {"en-us", "en"}) {
        for (const int rate : {140, 180}) {
            const auto said = Read({"HH", "OW0", "T", "EH1", "L"}, voice, rate);
            std::vector<SegmentLeads> leads;
            const auto tokens = UtteranceScorer(settings_with(4.9)).Score(decoder, said, words, &leads);
            ASSERT_EQ(FirstPhone(tokens).token, "HH");
            EXPECT_TRUE(Offered(FirstPhone(tokens), "HH")) << voice << " " << rate;
            ASSERT_FALSE(leads.empty());
            const auto& chances = leads.front().chances;
            ASSERT_EQ(chances.size(), static_cast<std::size_t>(FrameClasses()));
            EXPECT_NEAR(SaidMargin(chances, Phone("HH"), SilenceClass(), Phone("OW")), 5.0, 1e-4);
            EXPECT_FALSE(
                Offered(FirstPhone(UtteranceScorer(settings_with(5.1)).Score(decoder, said, words)), "HH"))
                << voice << " " << rate;
            missed_without_cut += !Offered(
                FirstPhone(UtteranceScorer(settings_with(std::nan(""))).Score(decoder, said, words)), "HH");
        }
    }
    // The readings are ones where the fit alone misses the h, which the cut then hears.
    EXPECT_GT(missed_without_cut, 0);
}

TEST(AccentHearingTest, CompetitorOffsetsReadBackWhatTheyWrite) {
    const auto table = CompetitorOffsets::Parse(
        "# trained\n\nIH IY 45.05\r\n  S\tK   -18.5\nSEVEN V B 32.1\nO'CLOCK_X K G -4\n"
        "SEVEN V F 1\nonset BATH TH T 9.5\nonset BATH TH D 12\nframes BAD AE EH -0.25\nframes BATH TH T 1\n"
        "said HOTEL HH -1.5\nsaid BAD D 0.25\n");
    EXPECT_EQ(table.Of(Phone("IH"), Phone("IY")), 45.05);
    EXPECT_EQ(table.Of(Phone("S"), Phone("K")), -18.5);
    EXPECT_FALSE(table.Of(Phone("IY"), Phone("IH")).has_value());
    EXPECT_FALSE(table.Of(-1, 0).has_value());
    // A pair inside a word stands apart from the pair everywhere else.
    EXPECT_EQ(table.OfWord("SEVEN", Phone("V"), Phone("B")), 32.1);
    EXPECT_FALSE(table.Of(Phone("V"), Phone("B")).has_value());
    EXPECT_FALSE(table.OfWord("SEVEN", Phone("B"), Phone("V")).has_value());
    EXPECT_FALSE(table.OfWord("VERY", Phone("V"), Phone("B")).has_value());
    EXPECT_FALSE(table.OfWord("SEVEN", -1, 0).has_value());
    // An onset stands apart from the word's lead for the same pair.
    EXPECT_EQ(table.OnsetOf("BATH", Phone("TH"), Phone("T")), 9.5);
    EXPECT_FALSE(table.OfWord("BATH", Phone("TH"), Phone("T")).has_value());
    EXPECT_FALSE(table.OnsetOf("SEVEN", Phone("V"), Phone("B")).has_value());
    EXPECT_TRUE(table.HasOnsets("BATH", Phone("TH")));
    EXPECT_FALSE(table.HasOnsets("BATH", Phone("T")));
    EXPECT_FALSE(table.HasOnsets("SEVEN", Phone("V")));
    // So do frame odds, from both.
    EXPECT_EQ(table.FrameOddsOf("BAD", Phone("AE"), Phone("EH")), -0.25);
    EXPECT_EQ(table.FrameOddsOf("BATH", Phone("TH"), Phone("T")), 1.0);
    EXPECT_FALSE(table.FrameOddsOf("BATH", Phone("TH"), Phone("D")).has_value());
    EXPECT_TRUE(table.HasFrameOdds("BAD", Phone("AE")));
    EXPECT_FALSE(table.HasFrameOdds("BAD", Phone("EH")));
    EXPECT_FALSE(table.HasFrameOdds("SEVEN", Phone("V")));
    // A said phone's cut belongs to its word and phone alone.
    EXPECT_EQ(table.SaidCutOf("HOTEL", Phone("HH")), -1.5);
    EXPECT_EQ(table.SaidCutOf("BAD", Phone("D")), 0.25);
    EXPECT_FALSE(table.SaidCutOf("HOTEL", Phone("OW")).has_value());
    EXPECT_FALSE(table.SaidCutOf("HOUSE", Phone("HH")).has_value());
    EXPECT_EQ(table.ToText(),
              "IH IY 45.05\nS K -18.50\nO'CLOCK_X K G -4.00\nSEVEN V B 32.10\nSEVEN V F 1.00\n"
              "onset BATH TH D 12.00\nonset BATH TH T 9.50\nframes BAD AE EH -0.25\nframes BATH TH T 1.00\n"
              "said BAD D 0.25\nsaid HOTEL HH -1.50\n");
    EXPECT_EQ(CompetitorOffsets::Parse(table.ToText()).ToText(), table.ToText());
    EXPECT_TRUE(CompetitorOffsets::Parse("# nothing\n").Empty());
}

TEST(AccentHearingTest, CompetitorOffsetsRefuseLinesThatDoNotRead) {
    struct Case {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"IH IY\n", "line 1: expected"},
        {"IH IY 1 2 3\n", "line 1: expected"},
        {"# ok\nIH QQ 1\n", "line 2: unknown phone"},
        {"IH IY 1x\n", "line 1: the lead"},
        {"IH IY nan\n", "line 1: the lead"},
        {"IH IY 1e400\n", "line 1: the lead"},
        {"IH IY 20000\n", "line 1: the lead"},
        {"IH IY 1\nIH IY 2\n", "line 2: the pair is listed twice"},
        {"SEVEN V B 1\nSEVEN V B 2\n", "line 2: the pair is listed twice for the word"},
        {"seven V B 1\n", "line 1: the word is not a word key"},
        {"SEV#EN V B 1\n", "line 1: the word is not a word key"},
        {"SEVEN V QQ 1\n", "line 1: unknown phone"},
        {"SEVEN V B 1 2\n", "line 1: expected"},
        {"onset BATH TH T\n", "line 1: expected"},
        {"onset BATH TH T 1 2\n", "line 1: expected"},
        {"ONSET BATH TH T 1\n", "line 1: expected"},
        {"onset bath TH T 1\n", "line 1: the word is not a word key"},
        {"onset BATH TH QQ 1\n", "line 1: unknown phone"},
        {"onset BATH TH T 1dB\n", "line 1: the rise"},
        {"onset BATH TH T inf\n", "line 1: the rise"},
        {"BATH TH T 1\nonset BATH TH T 1\nonset BATH TH T 2\n",
         "line 3: the onset is listed twice for the word"},
        {"frames BAD AE EH\n", "line 1: expected"},
        {"frames BAD AE EH 1 2\n", "line 1: expected"},
        {"frames bad AE EH 1\n", "line 1: the word is not a word key"},
        {"frames BAD AE QQ 1\n", "line 1: unknown phone"},
        {"frames BAD AE EH nan\n", "line 1: the odds"},
        {"frames BAD AE EH -10001\n", "line 1: the odds"},
        {"onset BAD AE EH 1\nframes BAD AE EH 1\nframes BAD AE EH 2\n",
         "line 3: the frame odds are listed twice for the word"},
        {"said HOTEL HH\n", "line 1: expected \"said"},
        {"said HOTEL HH OW 1\n", "line 1: expected \"said"},
        {"said hotel HH 1\n", "line 1: the word is not a word key"},
        {"said HOTEL QQ 1\n", "line 1: unknown phone"},
        {"said HOTEL HH -inf\n", "line 1: the cut"},
        {"said HOTEL HH 10001\n", "line 1: the cut"},
        {"frames HOTEL HH OW 1\nsaid HOTEL HH 1\nsaid HOTEL HH 2\n",
         "line 3: the cut is listed twice for the word"},
    };
    for (const Case& c : cases) {
        try {
            CompetitorOffsets::Parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos) << c.text << error.what();
        }
    }
}

TEST(AccentHearingTest, TheShippedOffsetsRead) {
    const auto text = test::ReadFile(test::BuiltAssets() / "server" / "competitor_offsets.txt");
    const auto table = CompetitorOffsets::Parse(text);
    EXPECT_FALSE(table.Empty());
    // Speech that says IH often fits IY too; the table must have learnt that much.
    ASSERT_TRUE(table.Of(Phone("IH"), Phone("IY")).has_value());
    EXPECT_GT(*table.Of(Phone("IH"), Phone("IY")), 0.0);
    // And the catalogue's words that an accent says with a sound replaced have leads of their own.
    EXPECT_TRUE(table.OfWord("VERY", Phone("V"), Phone("B")).has_value());
}

} // namespace
} // namespace tavimo::server
