/*
 * Places one button per language caption found in Globals, sizes the menu to hold them, and keeps
 * a label showing the name of the chosen language. The menu is filled once, in OnBound; after that
 * only the resetIn_ countdown acts, sending the scroll view to the top. LanguageButton chains two
 * listeners: the language setting selects a name key, and the value under that key is what reaches
 * the label.
 */
#include "views/languages_view.h"

#include "app/events.h"
#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widget.h"
#include "model/dispatcher.h"
#include "views/command_views.h"
#include "views/scene_template.h"
#include "views/string_view.h"
#include "views/util.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;

constexpr std::string_view kCaptions = "sheet.strings.i_speak.";

} // namespace

void LanguagesView::OnBound() {
    // Counts buttons made, not keys visited, so skipped keys leave no gaps between rows.
    int placed = 0;
    for (const std::string& key : Globals::Instance().List()) {
        if (!key.starts_with(kCaptions)) continue;
        std::string code = key.substr(key.rfind('.') + 1);
        if (code == "id") continue;
        tavimo::engine::GameObject& button = Instantiate(*Object(), buttonTemplate, key);
        if (auto* widget = tavimo::engine::ui::WidgetOf(button)) widget->SetPosition(0, cellHeight * placed);
        if (auto* text = tavimo::engine::ResolveObjectPath(button, textPath)) {
            if (auto view = text->GetComponent<Common::Views::StringView>()) view->variable = key;
        }
        if (auto command = button.GetComponent<Common::Views::CommandView>())
            command->command = "select_language " + code;
        ++placed;
    }
    // The height covers all rows: three buttons at a cellHeight of 200 give 600. The width stays
    // as it was.
    if (auto* widget = tavimo::engine::ui::WidgetOf(*Object()))
        widget->SetSize(widget->Width(), cellHeight * placed);
    Common::Model::Dispatcher::Instance().AddListener(
        Events::SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED,
        Globals::BlindOnChange::Bind(Self<LanguagesView>(), &LanguagesView::OnDimensionsChanged));
}

void LanguagesView::OnAfterFrame() {
    // Zero is tested before the decrement, so an idle countdown never goes below 0. From 2, the
    // first step leaves 1 and returns, and the second reaches 0 and resets.
    if (resetIn_ == 0 || --resetIn_ > 0) return;
    if (auto scroll = Common::Views::Util::GetDataProvider<tavimo::engine::ui::ScrollView>(*Object())) {
        scroll->ResetPosition();
    }
}

void LanguageButton::OnBound() {
    dataProvider->AddListener<std::string>(
        "persist.settings.language",
        Globals::OnChangeOf<std::string>::Bind(Self<LanguageButton>(), &LanguageButton::OnLanguage), true);
}

void LanguageButton::OnLanguage(const std::string& code) {
    auto onName = Globals::OnChangeOf<std::string>::Bind(Self<LanguageButton>(), &LanguageButton::OnName);
    // The old name must be dropped while nameKey_ still holds its key; otherwise a change to the
    // previous language's name would still call OnName and overwrite the label.
    if (!nameKey_.empty()) Globals::Instance().RemoveListener<std::string>(nameKey_, onName);
    nameKey_ = "sheet.strings.languages." + code;
    Globals::Instance().AddListener<std::string>(nameKey_, onName, true);
}

void LanguageButton::OnDestroy() {
    // An empty key means OnLanguage has not run, so there is no name listener to remove.
    if (nameKey_.empty()) return;
    Globals::Instance().RemoveListener<std::string>(
        nameKey_, Globals::OnChangeOf<std::string>::Bind(Self<LanguageButton>(), &LanguageButton::OnName));
}

void LanguageButton::OnName(const std::string& name) {
    // A language's name is written in that language: it is prepared for display like any text view's.
    if (auto label = Object()->GetComponent<tavimo::engine::ui::Label>()) {
        label->SetText(Common::Views::StringView::LayOut(name, label.get(), 0));
    }
}

} // namespace MERAK::LQ::views
