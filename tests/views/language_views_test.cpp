/*
 * Checks that the language menu and the language button take their entries and captions from the
 * columns of the strings sheet. The fixture loads a small sheet, and each test builds its view
 * from JSON under a UI root and reads the resulting labels, commands and positions. The chosen
 * language travels through the global store, which the button watches.
 */
#include "views/language_views.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_root.h"
#include "model/globals.h"
#include "model/tsv.h"
#include "support/test_folders.h"
#include "views/command_views.h"
#include "views/view_components.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;

class LanguageViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        views::RegisterViewComponents();
        tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
        // The first row names the columns, the second gives their types, and each further row is
        // reached as sheet.strings.<id>.<column>. The escapes \xC3\xB1 are the UTF-8 bytes of one
        // letter; the second ends there because the following o is no hex digit.
        Common::Model::TSV::LoadTSV("sheet.strings",
                                    "id\ten\tes\tar\n"
                                    "string\tstring\tstring\tstring\n"
                                    "i_speak\tI speak English\tHablo espa\xC3\xB1ol\tArabic caption\n"
                                    "languages\tEnglish\tSpanish\tArabic\n");
        root_ = tree_.CreateObject("ui").AddComponent<tavimo::engine::ui::UiRoot>();
        root_->SetScreenSize(1125, 2000);
    }
    // Three frames run before the object is handed back, so a test sees the views after they have
    // had time to act.
    GameObject& Build(const nlohmann::json& node) {
        GameObject& object = tavimo::engine::SceneBuilder().Build(*root_->Object(), node, "test");
        for (int i = 0; i < 3; ++i)
            loop_.RunFrame();
        return object;
    }

    tavimo::engine::ObjectTree tree_;
    tavimo::engine::ManualClock clock_;
    // The loop is built from tree_ and clock_, so it must stay declared after them: members are
    // constructed in this order.
    tavimo::engine::FrameLoop loop_{tree_, clock_};
    std::shared_ptr<tavimo::engine::ui::UiRoot> root_;
};

TEST_F(LanguageViewsTest, TheMenuHasOneEntryPerLanguageColumnInColumnOrder) {
    // The expected order en, es, ar is that of the sheet; sorting by name would put ar first.
    EXPECT_THAT(LanguagesView::Menu(),
                ::testing::ElementsAre(
                    LanguagesView::MenuEntry{"sheet.strings.i_speak.en", "en", "select_language en"},
                    LanguagesView::MenuEntry{"sheet.strings.i_speak.es", "es", "select_language es"},
                    LanguagesView::MenuEntry{"sheet.strings.i_speak.ar", "ar", "select_language ar"}));

    // The scene starts with a child called Stale, which must be gone from the finished menu: the
    // names below list the three languages only.
    GameObject& menu =
        Build({{"name", "Languages"},
               {"components", {{{"type", "Widget"}}, {{"type", "LanguagesView"}, {"cellHeight", 150}}}},
               {"children", {{{"name", "Stale"}}}}});
    std::vector<std::string> names, texts, commands;
    std::vector<float> tops;
    for (GameObject* entry : menu.Children()) {
        // A destroyed entry can still be listed among the children, so it is skipped.
        if (entry->IsDestroyed()) continue;
        names.push_back(entry->Name());
        texts.push_back(entry->FindChild("Text")->GetComponent<tavimo::engine::ui::Label>()->Text());
        commands.push_back(entry->GetComponent<Common::Views::CommandView>()->command);
        tops.push_back(tavimo::engine::ui::WidgetOf(*entry)->LocalRect().y);
    }
    EXPECT_THAT(names, ::testing::ElementsAre("sheet.strings.i_speak.en", "sheet.strings.i_speak.es",
                                              "sheet.strings.i_speak.ar"));
    EXPECT_THAT(texts, ::testing::ElementsAre("I speak English", "Hablo espa\xC3\xB1ol", "Arabic caption"));
    EXPECT_THAT(commands,
                ::testing::ElementsAre("select_language en", "select_language es", "select_language ar"));
    // Entry i sits at i * cellHeight, so 150 gives 0, 150 and 300.
    EXPECT_THAT(tops, ::testing::ElementsAre(0, 150, 300));
}

TEST_F(LanguageViewsTest, TheLanguageButtonNamesTheLearnersLanguage) {
    Globals::Instance().Set("persist.settings.language", "es");
    GameObject& button =
        Build({{"name", "Current"}, {"components", {{{"type", "Label"}}, {{"type", "LanguageButton"}}}}});
    auto label = button.GetComponent<tavimo::engine::ui::Label>();
    EXPECT_EQ(label->Text(), "Spanish");
    // No frame runs between this and the check, so the label must change as soon as the variable
    // does.
    Globals::Instance().Set("persist.settings.language", "ar");
    EXPECT_EQ(label->Text(), "Arabic");
}

} // namespace
} // namespace MERAK::LQ
