/*
 * Checks the two-way mapping between ARPAbet tokens and IPA symbols, first with a small table full
 * of irregular lines and then with the built one. Lookups ignore stress, so the tests also cover
 * the two helpers that cut tokens down to their base.
 */
#include "voice/phoneme_converter.h"

#include <set>

#include <gtest/gtest.h>

#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

TEST(PhonemeConverterTest, ConvertsTokensWhateverTheirStress) {
    // Columns may be split by a tab or a space, and a third column is ignored. AH is listed twice:
    // its first symbol answers Arp2Ipa, while its second still counts for Ipa2Arp.
    const PhonemeConverter converter("AH\tʌ\nAH ə extra\nER ɝ\nAX ə\n\nLONELY\r\nHH h\n");
    EXPECT_EQ(converter.Arp2Ipa("AH0"), "ʌ");
    EXPECT_EQ(converter.Arp2Ipa("AH1"), "ʌ");
    EXPECT_EQ(converter.Arp2Ipa("AH"), "ʌ");
    // An empty token converts to an empty string, unlike an unknown one, which gives nullopt.
    EXPECT_EQ(converter.Arp2Ipa(""), "");
    EXPECT_EQ(converter.Arp2Ipa("LONELY"), std::nullopt);
    EXPECT_EQ(converter.Arp2Ipa("QQ1"), std::nullopt);
    EXPECT_EQ(converter.Arp2Ipa(std::vector<std::string>{"HH", "QQ", "ER1"}),
              (std::vector<std::optional<std::string>>{"h", std::nullopt, "ɝ"}));
    // Symbols keep the table's order without repeats, so the ə of AX is not added again.
    EXPECT_EQ(converter.ipaPhonemes(), (std::vector<std::string>{"ʌ", "ə", "ɝ", "h"}));
    EXPECT_EQ(converter.Ipa2Arp("ə"), (std::vector<std::string>{"AH", "AX"}));
}

TEST(PhonemeConverterTest, StripsStressAndSuffixes) {
    struct Case {
        const char* token;
        const char* raw;
        const char* stripped;
    };
    // RawArp drops a trailing digit and nothing else, so "AH_1_X" stays whole. StripArp also cuts
    // from the first underscore.
    const Case cases[] = {
        {"ER_2", "ER_", "ER"}, {"T", "T", "T"}, {"AH0", "AH", "AH"}, {"", "", ""}, {"AH_1_X", "AH_1_X", "AH"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhonemeConverter::RawArp(c.token), c.raw) << c.token;
        EXPECT_EQ(PhonemeConverter::StripArp(c.token), c.stripped) << c.token;
    }
}

TEST(PhonemeConverterTest, ShippedTableCoversTheThirtyNinePhonemes) {
    const PhonemeConverter converter(
        tavimo::test::ReadFile(tavimo::test::BuiltAssets() / "arpabet_to_ipa.txt"));
    const char* arpabet[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D", "DH", "EH", "ER", "EY",
                             "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M", "N",  "NG", "OW", "OY",
                             "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V", "W",  "Y",  "Z",  "ZH"};
    std::set<std::string> symbols;
    for (const char* token : arpabet) {
        const auto ipa = converter.Arp2Ipa(token);
        ASSERT_TRUE(ipa.has_value()) << token;
        symbols.insert(*ipa);
    }
    // A set of 39 means that no two tokens share a symbol, and the next check that the table holds
    // no further ones.
    EXPECT_EQ(symbols.size(), 39u);
    EXPECT_EQ(converter.ipaPhonemes().size(), 39u);
}

} // namespace
} // namespace MERAK::LQ
