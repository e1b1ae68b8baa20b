#include "views/view_components.h"

#include "engine/scene/component_registry.h"
#include "engine/ui/ui_components.h"
#include "views/command_views.h"
#include "views/input_view.h"
#include "views/prompt_view_components.h"
#include "views/state_view.h"
#include "views/string_view.h"
#include "views/ui_data_provider_parent.h"
#include "views/visible_view.h"

namespace MERAK::LQ::views {
namespace {

using Json = nlohmann::json;
using tavimo::engine::ComponentRegistry;
namespace v = tavimo::engine::scene_values;
using namespace Common::Views;

UICompositeDataProvider::Map MapValue(const Json& j) {
    if (!j.is_object()) throw tavimo::engine::SceneError("expected an object of name: root texts");
    UICompositeDataProvider::Map map;
    for (const auto& [name, root] : j.items())
        map.emplace_back(name, v::Text(root));
    return map;
}

template <typename T> void RegisterCommandView(ComponentRegistry& registry, const char* name) {
    registry.Register<T>(name).Field("command", [](T& view, const Json& j) { view.command = v::Text(j); });
}

void RegisterBindingViews(ComponentRegistry& registry) {
    registry.Register<UIDataProviderParent>("UIDataProviderParent")
        .Field("path", [](UIDataProviderParent& p, const Json& j) { p.SetPath(v::Text(j)); })
        .Field("map", [](UIDataProviderParent& p, const Json& j) { p.SetKeys(MapValue(j)); });
    registry.Register<StateView>("StateView")
        .Field("variable", [](StateView& s, const Json& j) { s.variable = v::Text(j); })
        .Field("defaultState", [](StateView& s, const Json& j) { s.defaultState = v::Text(j); })
        .Field("caseSensitive", [](StateView& s, const Json& j) { s.caseSensitive = v::Boolean(j); })
        .Field("precharge", [](StateView& s, const Json& j) { s.precharge = v::Boolean(j); })
        .Field("showPrevStateDuringAnimations",
               [](StateView& s, const Json& j) { s.showPrevStateDuringAnimations = v::Boolean(j); });
    registry.Register<StringView>("StringView")
        .Field("variable", [](StringView& s, const Json& j) { s.variable = v::Text(j); })
        .Field("maxCharactersInLine",
               [](StringView& s, const Json& j) { s.maxCharactersInLine = v::Integer(j); });
    registry.Register<VisibleView>("VisibleView")
        .Field("variable", [](VisibleView& s, const Json& j) { s.variable = v::Text(j); })
        .Field("inverse", [](VisibleView& s, const Json& j) { s.inverse = v::Boolean(j); })
        .Field("changeValueWhen", [](VisibleView& s, const Json& j) {
            s.changeValueWhen =
                static_cast<VisibleView::ChangeValueEvent>(v::Choice(j, {"ON_CHANGE", "ON_START"}));
        });
    registry.Register<InputView>("InputView")
        .Field("target", [](InputView& s, const Json& j) { s.target = v::Text(j); })
        .Field("SubmitButton", [](InputView& s, const Json& j) { s.SubmitButton = v::Text(j); })
        .Field("nextInput", [](InputView& s, const Json& j) { s.nextInput = v::Text(j); });
    RegisterCommandView<CommandView>(registry, "CommandView");
    RegisterCommandView<ButtonPressView>(registry, "ButtonPressView");
    RegisterCommandView<ButtonReleaseView>(registry, "ButtonReleaseView");
}

} // namespace

void RegisterViewComponents() {
    tavimo::engine::ui::RegisterUiComponents();
    ComponentRegistry& registry = ComponentRegistry::Instance();
    RegisterBindingViews(registry);
    RegisterPromptViews(registry);
}

} // namespace MERAK::LQ::views
