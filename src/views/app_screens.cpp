/*
 * Builds the UI tree from the scene file and answers which states it can show. BuildAppScreens
 * registers the view components, creates the root, sets its size and only then loads and lays out
 * the scene. The two queries search that tree for the StateView of a variable and read the names
 * of its object's direct children as states.
 */
#include "views/app_screens.h"

#include "engine/scene/scene_builder.h"
#include "views/state_view.h"
#include "views/view_components.h"

namespace MERAK::LQ::views {
namespace {

// Searches depth first, an object before its children, so the first match in scene order wins. The
// pointer is borrowed from the component and must not be kept beyond it.
const MERAK::Common::Views::StateView* ViewOf(const tavimo::engine::GameObject& object,
                                              std::string_view variable) {
    if (const auto view = object.GetComponent<MERAK::Common::Views::StateView>();
        view && view->variable == variable)
        return view.get();
    for (const tavimo::engine::GameObject* child : object.Children()) {
        if (const auto* found = ViewOf(*child, variable)) return found;
    }
    return nullptr;
}

} // namespace

tavimo::engine::ui::UiRoot& BuildAppScreens(tavimo::engine::ObjectTree& tree, int width, int height) {
    RegisterViewComponents();
    tavimo::engine::GameObject& ui = tree.CreateObject("UI");
    tree.KeepAcrossScenes(ui);
    auto root = ui.AddComponent<tavimo::engine::ui::UiRoot>();
    root->SetScreenSize(width, height);
    try {
        tavimo::engine::SceneBuilder().BuildFile(ui, "app");
        // Boxes in place before any view starts: text views prepare their lines for their label's width.
        root->UpdateLayout();
    } catch (...) {
        // A failed build or layout takes the half-made tree down again, and the caller still gets
        // the original exception.
        ui.Destroy();
        throw;
    }
    return *root;
}

std::vector<std::string> ShownStates(const tavimo::engine::ui::UiRoot& root, std::string_view variable) {
    std::vector<std::string> states;
    if (const auto* view = ViewOf(*root.Object(), variable)) {
        for (const tavimo::engine::GameObject* child : view->Object()->Children())
            states.push_back(child->Name());
    }
    return states;
}

bool ShowsState(const tavimo::engine::ui::UiRoot& root, std::string_view variable, const std::string& state) {
    const auto* view = ViewOf(*root.Object(), variable);
    if (view == nullptr) return false;
    for (const tavimo::engine::GameObject* child : view->Object()->Children()) {
        // The view's own matching rule decides, so this can accept more than an equal name.
        if (view->Matches(child->Name(), state)) return true;
    }
    return false;
}

} // namespace MERAK::LQ::views
