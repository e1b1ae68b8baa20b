/*
 * Fills a menu from the tag list and shows the current choice on a separate button. IndustryView
 * creates its buttons once, on binding, and leaves their layout to a later OnAfterFrame() through
 * relayout_. IndustryButton holds no state of its own and redraws from the setting it listens to.
 */
#include "views/industry_view.h"

#include <unicode/unistr.h>

#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/grid.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_view.h"
#include "model/globals.h"
#include "views/command_views.h"
#include "views/scene_template.h"
#include "views/util.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;

// ICU maps the case of the whole text, so letters beyond ASCII change too and the length may grow:
// "ß" becomes "SS".
std::string Upper(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(out);
    return out;
}

} // namespace

// The button is named after its tag id. A template without the label or the CommandView still
// yields a button, just without that part set.
void IndustryView::AddButton(const std::string& name, const std::string& text, const std::string& command) {
    GameObject& button = Instantiate(*Object(), buttonTemplate, name);
    if (auto* labelObject = tavimo::engine::ResolveObjectPath(button, labelPath)) {
        if (auto label = labelObject->GetComponent<tavimo::engine::ui::Label>()) label->SetText(text);
    }
    if (auto view = button.GetComponent<Common::Views::CommandView>()) view->command = command;
}

// The tag list is read here without a listener, so rows that arrive later add no buttons.
void IndustryView::OnBound() {
    AddButton("General", "General", "clear_industry");
    auto tags = Globals::Instance().Get<Common::Model::TextList>("sheet.tags");
    for (const std::string& id : tags) {
        AddButton(id, Globals::Instance().Get<std::string>("sheet.tags." + id + ".en"),
                  "select_industry " + id);
    }
    relayout_ = true;
}

void IndustryView::OnAfterFrame() {
    if (!relayout_) return;
    relayout_ = false;
    // The grid goes first, so that the scroll view resets against the new layout.
    if (auto grid = Object()->GetComponent<tavimo::engine::ui::Grid>()) grid->Reposition();
    if (auto scroll = Common::Views::Util::GetDataProvider<tavimo::engine::ui::ScrollView>(*Object())) {
        scroll->ResetPosition();
    }
}

void IndustryButton::OnBound() {
    dataProvider->AddListener<std::string>(
        "persist.settings.industry",
        Globals::OnChangeOf<std::string>::Bind(Self<IndustryButton>(), &IndustryButton::OnIndustry), true);
}

void IndustryButton::OnIndustry(const std::string& industry) {
    GameObject* generic = tavimo::engine::ResolveObjectPath(*Object(), Generic);
    GameObject* selected = tavimo::engine::ResolveObjectPath(*Object(), Selected);
    if (generic != nullptr) generic->SetActive(industry.empty());
    if (selected != nullptr) selected->SetActive(!industry.empty());
    // An empty tag has no row to look up: the key would be "sheet.tags..en". The label keeps its
    // previous text.
    if (industry.empty()) return;
    if (auto* labelObject = tavimo::engine::ResolveObjectPath(*Object(), label)) {
        if (auto text = labelObject->GetComponent<tavimo::engine::ui::Label>()) {
            text->SetText(Upper(Globals::Instance().Get<std::string>("sheet.tags." + industry + ".en")));
        }
    }
}

} // namespace MERAK::LQ::views
