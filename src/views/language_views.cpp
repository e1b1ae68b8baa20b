/*
 * Builds the language menu from the string keys held in Globals and shows the current language's
 * name on a button. Menu turns the keys into entries, Build makes one object per entry from the
 * template, and the reposition countdown puts off the grid and scroll reset to a later after-frame
 * step. Build, OnEnable and OnScreenChanged each restart that countdown, so the latest of them
 * decides when the reset runs.
 */
#include "views/language_views.h"

#include "app/events.h"
#include "engine/game_object.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/object_path.h"
#include "engine/ui/grid.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widget.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "views/command_views.h"
#include "views/scene_template.h"
#include "views/string_view.h"
#include "views/util.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;

// The reset waits for the entries' own start-up and the grid's layout.
constexpr int kFramesBeforeReset = 2;
// The trailing dot keeps out keys of other rows whose names merely begin with the same letters.
constexpr std::string_view kMenuPrefix = "sheet.strings.i_speak.";

} // namespace

std::vector<LanguagesView::MenuEntry> LanguagesView::Menu() {
    std::vector<MenuEntry> entries;
    for (const std::string& key : Globals::Instance().List()) {
        if (!key.starts_with(kMenuPrefix)) continue;
        // Takes what follows the last dot: "sheet.strings.i_speak.fr" gives "fr", and the command
        // becomes "select_language fr".
        const std::string code = key.substr(key.rfind('.') + 1);
        if (code == "id") continue;
        entries.push_back({key, code, "select_language " + code});
    }
    return entries;
}

void LanguagesView::OnBound() {
    Build();
    Common::Model::Dispatcher::Instance().AddListener(
        Events::SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED,
        Globals::BlindOnChange::Bind(Self<LanguagesView>(), &LanguagesView::OnScreenChanged));
}

void LanguagesView::Build() {
    for (GameObject* child : Object()->Children())
        child->Destroy();
    const std::vector<MenuEntry> entries = Menu();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        GameObject& entry = views::Instantiate(*Object(), entryTemplate, entries[i].key);
        if (tavimo::engine::ui::Widget* widget = tavimo::engine::ui::WidgetOf(entry)) {
            // Keeps the template's own x and derives y from the index: with a cellHeight of 200
            // the third entry sits at 400.
            widget->SetPosition(widget->LocalRect().x, cellHeight * static_cast<float>(i));
        }
        if (GameObject* label = tavimo::engine::ResolveObjectPath(entry, labelPath)) {
            if (auto text = label->GetComponent<Common::Views::StringView>()) text->variable = entries[i].key;
        }
        if (auto command = entry.GetComponent<Common::Views::CommandView>())
            command->command = entries[i].command;
    }
    reposition = kFramesBeforeReset;
}

void LanguagesView::OnEnable() {
    reposition = kFramesBeforeReset;
}

void LanguagesView::OnScreenChanged() {
    reposition = 1;
}

void LanguagesView::OnAfterFrame() {
    // A negative count means idle. From 2, the first step lowers it to 1 and returns, and the
    // second reaches 0 and goes on; from 1, the very next step goes on.
    if (reposition < 0 || --reposition > 0) return;
    reposition = -1;
    // The grid moves the entries first, so that the scroll view is reset against their final
    // places.
    if (auto grid = Object()->GetComponent<tavimo::engine::ui::Grid>()) grid->Reposition();
    if (auto scroll = Common::Views::Util::GetDataProvider<tavimo::engine::ui::ScrollView>(*Object())) {
        scroll->ResetPosition();
    }
}

void LanguageButton::OnBound() {
    // The final `true` asks for a call at once, so the label is filled without waiting for the
    // setting to change.
    Globals::Instance().AddListener<std::string>(
        Common::Model::Persist::LANGUAGE,
        Globals::OnChangeOf<std::string>::Bind(Self<LanguageButton>(), &LanguageButton::OnLanguage), true);
}

void LanguageButton::OnLanguage(const std::string& code) {
    if (auto label = Object()->GetComponent<tavimo::engine::ui::Label>()) {
        label->SetText(Globals::Instance().Get<std::string>(NameKey(code)));
    }
}

void RegisterLanguageViews(tavimo::engine::ComponentRegistry& registry) {
    namespace v = tavimo::engine::scene_values;
    using Json = nlohmann::json;
    // `reposition` is public but not registered as a field: it is the running countdown, not a
    // setting.
    registry.Register<LanguagesView>("LanguagesView")
        .Field("entryTemplate", [](LanguagesView& l, const Json& j) { l.entryTemplate = v::Text(j); })
        .Field("labelPath", [](LanguagesView& l, const Json& j) { l.labelPath = v::Text(j); })
        .Field("cellHeight", [](LanguagesView& l, const Json& j) { l.cellHeight = v::Number(j); });
    registry.Register<LanguageButton>("LanguageButton");
}

} // namespace MERAK::LQ
