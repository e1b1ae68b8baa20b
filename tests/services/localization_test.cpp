#include "services/localization.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/hooks.h"
#include "engine/object_tree.h"
#include "engine/ui/label.h"
#include "model/globals.h"
#include "model/tsv.h"
#include "services/label_line_probe.h"
#include "services/localization_text.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;

// A strings sheet in the shipped layout: one column per interface language.
constexpr const char* kStrings =
    "id\ten\tar\thi\n"
    "string\tstring\tstring\tstring\n"
    "i_speak\tI speak English\t\xD8\xA3\xD8\xAA\xD8\xAD\xD8\xAF\xD8\xAB "
    "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9\t"
    "\xE0\xA4\xAE\xE0\xA5\x87\xE0\xA4\xB0\xE0\xA5\x80 \xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB7\xE0\xA4\xBE\n"
    "languages\tEnglish\tArabic\tHindi\n"
    "close\tClose\t\xD8\xA5\xD8\xBA\xD9\x84\xD8\xA7\xD9\x82\t\xE0\xA4\xAC\xE0\xA4\x82\xE0\xA4\xA6\n";

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Common::Model::TSV::LoadTSV("sheet.strings", kStrings);
        Globals::Instance().Set("sheet.configs.rtl_languages", "AR he fa ur");
    }
};

TEST_F(LocalizationTest, RightToLeftLanguagesComeFromTheConfiguredList) {
    struct Case {
        const char* list;
        const char* code;
        bool rtl;
    };
    const Case cases[] = {
        {"ar he", "ar", true}, {"ar he", "he", true},     {"ar he", "en", false}, {"AR", "ar", true},
        {"ar", "AR", false},   {"", "ar", false},         {"ar  he", "", false},  {"arabic", "ar", false},
        {"fa ur", "ur", true}, {"ar he", "ar he", false},
    };
    for (const Case& c : cases) {
        Globals::Instance().Set("sheet.configs.rtl_languages", c.list);
        EXPECT_EQ(Localization::IsLanguageRTL(c.code), c.rtl) << "'" << c.list << "' " << c.code;
    }
}

TEST_F(LocalizationTest, TheInterfaceLanguageRedirectsEveryStringRow) {
    Localization::ChangeGUILanguage("ar");
    EXPECT_TRUE(Globals::Instance().Get<bool>("runtime.language.is_rtl"));
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.language.direction"), "RTL");
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.strings.languages"), "Arabic");
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.strings.close"),
              "\xD8\xA5\xD8\xBA\xD9\x84\xD8\xA7\xD9\x82");

    Globals::Instance().Set("sheet.strings.languages.ar", "Arabisch");
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.strings.languages"), "Arabisch");

    Localization::ChangeGUILanguage("xx");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.language.direction"), "LTR");
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.strings.close"), "");
}

TEST_F(LocalizationTest, StartUpPicksEnglishOrThePartnerEditionsJapanese) {
    Globals::Instance().Set("persist.settings.language", "");
    Globals::Instance().Set("env.kanvo", false);
    Localization::Initialize();
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.strings.close"), "Close");
    EXPECT_EQ(Globals::Instance().Get<std::string>("persist.settings.language"), "");

    Globals::Instance().Set("env.kanvo", true);
    Localization::Initialize();
    EXPECT_EQ(Globals::Instance().Get<std::string>("persist.settings.language"), "ja");

    // The controller's language step is Localization's.
    Hooks::Localization::SetLanguage("hi");
    EXPECT_EQ(Globals::Instance().Get<std::string>("persist.settings.language"), "hi");

    Globals::Instance().Set("env.kanvo", false);
    Globals::Instance().Set(Localization::kInterfaceLanguage, "hi");
    Localization::Initialize();
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.strings.close"),
              "\xE0\xA4\xAC\xE0\xA4\x82\xE0\xA4\xA6");
}

// Texts as UTF-8 from code points, so the cases read as what they are.
std::string U(std::initializer_list<char32_t> points) {
    std::string text;
    for (char32_t c : points) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

TEST(LocalizationTextTest, TextsArePreparedByScript) {
    struct Case {
        const char* name;
        std::string text;
        std::string prepared;
    };
    const Case cases[] = {
        {"English is unchanged", "Hello, world!", "Hello, world!"},
        // KA + sign i becomes sign i + KA; a word of MA, sign i, TA gets its sign moved once.
        {"sign i in the middle", U({0x0915, 0x093F, 0x0924}), U({0x093F, 0x0915, 0x0924})},
        {"sign i at the end", U({0x0924, 0x0915, 0x093F}), U({0x0924, 0x093F, 0x0915})},
        {"sign i opening a word stays", U({0x093F, 0x0915}), U({0x093F, 0x0915})},
        {"each word on its own", U({0x0915, 0x093F, ' ', 0x0917, 0x093F}),
         U({0x093F, 0x0915, ' ', 0x093F, 0x0917})},
        // SA virama THA + sign i (as in "sthiti"): the sign goes before the whole conjunct.
        {"sign i before a conjunct", U({0x0938, 0x094D, 0x0925, 0x093F}),
         U({0x093F, 0x0938, 0x094D, 0x0925})},
        // KA nukta + sign i: before the letter with its dot.
        {"sign i before a nukta", U({0x0915, 0x093C, 0x093F}), U({0x093F, 0x0915, 0x093C})},
        // Three consonants joined (SA virama TA virama RA) + sign i, after a vowel letter.
        {"sign i before three joined", U({0x0905, 0x0938, 0x094D, 0x0924, 0x094D, 0x0930, 0x093F}),
         U({0x0905, 0x093F, 0x0938, 0x094D, 0x0924, 0x094D, 0x0930})},
        // SEEN LAM ALEF MEEM: initial seen, final lam-alef ligature, isolated meem, in display order.
        {"Arabic is joined and reversed", U({0x0633, 0x0644, 0x0627, 0x0645}), U({0xFEE1, 0xFEFC, 0xFEB3})},
        {"diacritics are dropped", U({0x0633, 0x064E, 0x0644, 0x0627, 0x0645, 0x064C}),
         U({0xFEE1, 0xFEFC, 0xFEB3})},
        {"digits stay Western and left to right", U({0x0628, ' ', '1', '2'}), U({'1', '2', ' ', 0xFE8F})},
        {"Hebrew is reordered", U({0x05E9, 0x05DC, 0x05D5, 0x05DD}), U({0x05DD, 0x05D5, 0x05DC, 0x05E9})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalizationText::HandleText(c.text, nullptr, 0), c.prepared) << c.name;
}

TEST(LocalizationTextTest, RightToLeftTextWrapsAtWordsAndShapesEachLine) {
    // Five Arabic words of four letters and four spaces: 24 characters.
    const std::string word = U({0x0643, 0x062A, 0x0627, 0x0628});
    const std::string sentence = word + " " + word + " " + word + " " + word + " " + word;
    const std::string fixed = LocalizationText::ApplyRTLFix(sentence, 10);
    const std::string pair = LocalizationText::Shape(word + " " + word + " ");
    const std::string last = LocalizationText::Shape(word);
    EXPECT_EQ(fixed, pair + "\n" + pair + "\n" + last);

    // Lines already in the text wrap on their own; n = 0 shapes each whole.
    EXPECT_EQ(LocalizationText::ApplyRTLFix(word + "\n" + word, 0),
              LocalizationText::Shape(word) + "\n" + LocalizationText::Shape(word));
}

// A label `width` wide whose letters are two wide, but for the blank and the measuring unit's
// yeh, which are one wide; it marks a break when any line is too wide.
class FixedWidthLabel : public LineProbe {
public:
    explicit FixedWidthLabel(int width) : width_(width) {}
    void SetText(const std::string& text) override { text_ = text; }
    std::string LaidOutText() const override {
        int line = 0;
        bool broke = false;
        for (char32_t c : Decode(text_)) {
            line = c == U'\n' ? 0 : line + (c == U' ' || c == 0xFEF2 ? 1 : 2);
            broke = broke || line > width_;
        }
        return broke ? text_ + "\n" : text_;
    }

private:
    static std::u32string Decode(const std::string& text) {
        std::u32string points;
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (int k = 1; k < length && i + k < text.size(); ++k)
                c = (c << 6) | (text[i + k] & 0x3F);
            points.push_back(c);
            i += length;
        }
        return points;
    }
    int width_;
    std::string text_;
};

TEST(LocalizationTextTest, TheLineLengthIsMeasuredAndFittedOnTheLabel) {
    // Units are two characters, two wide: a 15-wide line holds 7 units, the 8th breaks it.
    FixedWidthLabel label(15);
    EXPECT_EQ(LocalizationText::MeasureLineLength(label), 14);
    FixedWidthLabel wide(1000);
    EXPECT_EQ(LocalizationText::MeasureLineLength(wide), 0);

    // 12 wide: 12 characters measured, but two words of wide letters take 17; the lines shorten
    // until each fits.
    const std::string word = U({0x0643, 0x062A, 0x0627, 0x0628});
    FixedWidthLabel narrow(12);
    EXPECT_EQ(LocalizationText::MeasureLineLength(narrow), 12);
    const std::string prepared = LocalizationText::HandleText(word + " " + word + " " + word, &narrow, -1);
    EXPECT_EQ(prepared, LocalizationText::Shape(word + " ") + "\n" + LocalizationText::Shape(word + " ") +
                            "\n" + LocalizationText::Shape(word));
    narrow.SetText(prepared);
    EXPECT_EQ(narrow.LaidOutText(), prepared);
    // A given line length is used as it is.
    EXPECT_EQ(LocalizationText::HandleText(word + " " + word, &narrow, 0),
              LocalizationText::Shape(word + " " + word));
}

} // namespace
} // namespace MERAK::LQ

namespace MERAK::LQ {
namespace {

// Arabic text measured on a real label comes back in lines the label keeps as they are: it never
// wraps the display-ordered text a second time.
TEST(LabelLineProbeTest, MeasuredRightToLeftLinesFitTheLabel) {
    tavimo::engine::ObjectTree tree;
    auto label = tree.CreateObject("label").AddComponent<tavimo::engine::ui::Label>();
    label->SetFontSize(40);
    label->SetSize(420, 600);
    const std::string word = U({0x0643, 0x062A, 0x0627, 0x0628}); // "book"
    std::string sentence = word;
    for (int i = 0; i < 11; ++i)
        sentence += " " + word;

    const std::string prepared = PrepareLabelText(sentence, label.get(), -1);
    ASSERT_NE(prepared.find('\n'), std::string::npos);
    label->SetText(prepared);
    EXPECT_EQ(label->ProcessedText(), prepared);
    // Every word is still there, shaped.
    std::size_t shapedWords = 0;
    for (std::size_t at = prepared.find(LocalizationText::Shape(word)); at != std::string::npos;
         at = prepared.find(LocalizationText::Shape(word), at + 1))
        ++shapedWords;
    EXPECT_EQ(shapedWords, 12u);

    // English passes through untouched, with or without a label.
    EXPECT_EQ(PrepareLabelText("Close", label.get(), -1), "Close");
    EXPECT_EQ(PrepareLabelText("Close", nullptr, 0), "Close");
}

} // namespace
} // namespace MERAK::LQ
