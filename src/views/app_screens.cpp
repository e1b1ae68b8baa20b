#include "views/app_screens.h"

#include "engine/scene/scene_builder.h"
#include "views/view_components.h"

namespace MERAK::LQ::views {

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
        ui.Destroy();
        throw;
    }
    return *root;
}

} // namespace MERAK::LQ::views
