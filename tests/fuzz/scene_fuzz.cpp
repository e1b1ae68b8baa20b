// Feeds arbitrary bytes to the scene builder as a scene file: JSON nesting, includes of the shipped
// scenes, every registered component type and field, then lays out and draws the result (labels
// with arbitrary mark-up included). A broken scene must fail with a SceneError only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/bounded_json.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/ui_root.h"
#include "views/view_components.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool registered = [] {
        if (const char* assets = std::getenv("TAVIMO_ASSETS"))
            tavimo::engine::Resources::Instance().SetRoot(assets);
        MERAK::LQ::views::RegisterViewComponents();
        return true;
    }();
    (void)registered;
    auto json = tavimo::engine::ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size),
                                                 tavimo::engine::SceneBuilder::kMaxDepth);
    if (!json) return 0;
    tavimo::engine::ObjectTree tree;
    auto root = tree.CreateObject("ui").AddComponent<tavimo::engine::ui::UiRoot>();
    root->SetScreenSize(90, 160);
    try {
        tavimo::engine::SceneBuilder().Build(*root->Object(), *json, "fuzz");
    } catch (const tavimo::engine::SceneError&) {
        return 0;
    }
    tavimo::engine::OffscreenCanvas canvas(90, 160);
    canvas.Render(*root);
    return 0;
}
