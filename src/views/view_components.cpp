/*
 * Makes the view components available to scenes by name, and says how each scene value reaches a
 * member. A registration pairs a component name with field names, and each field has a small
 * setter that reads JSON through a converter and stores the result in the component it is given.
 * Shared converters at the top handle clips, key maps, anchors and points, and throw a SceneError
 * when the shape they check is wrong. The single entry point at the end runs the groups one after
 * another on the one registry.
 */
#include "views/view_components.h"

#include "engine/scene/component_registry.h"
#include "engine/ui/ui_components.h"
#include "views/circle_progress.h"
#include "views/command_views.h"
#include "views/demo_custom_input_view.h"
#include "views/fit_background_to_panel.h"
#include "views/industry_view.h"
#include "views/input_view.h"
#include "views/intro_movie.h"
#include "views/languages_view.h"
#include "views/lesson_view_components.h"
#include "views/live_backgrounds.h"
#include "views/orientation_views.h"
#include "views/prompt_view_components.h"
#include "views/qa_tables.h"
#include "views/reading_direction_view.h"
#include "views/screen_dimensions_view.h"
#include "views/state_view.h"
#include "views/stats_tutorial_view.h"
#include "views/still_backgrounds.h"
#include "views/string_view.h"
#include "views/ui_data_provider_parent.h"
#include "views/ui_rotate_set_degrees.h"
#include "views/visible_view.h"
#include "views/voice_print_elements.h"
#include "views/voice_print_view.h"

namespace MERAK::LQ::views {
namespace {

using Json = nlohmann::json;
using tavimo::engine::ComponentRegistry;
namespace v = tavimo::engine::scene_values;
using namespace Common::Views;
using namespace MERAK::LQ;

// Clips in order, as a list of [name, asset] pairs; an object of name: asset gives them in name order.
std::vector<std::pair<std::string, std::string>> ClipsValue(const Json& j) {
    std::vector<std::pair<std::string, std::string>> clips;
    // A list may repeat a name and keeps both pairs in the order written, while an object holds a
    // name once and sorts its names: "b" written before "a" still comes out as "a", "b".
    if (j.is_object()) {
        for (const auto& [name, asset] : j.items())
            clips.emplace_back(name, v::Text(asset));
        return clips;
    }
    // Anything else, null included, is refused here. An empty list is accepted and gives no clips.
    if (!j.is_array()) throw tavimo::engine::SceneError("expected a list of [name, asset] pairs");
    for (const Json& pair : j) {
        // Checked before the indexing below, because reading a missing element of a constant JSON
        // array is undefined behaviour.
        if (!pair.is_array() || pair.size() != 2)
            throw tavimo::engine::SceneError("expected a list of [name, asset] pairs");
        clips.emplace_back(v::Text(pair[0]), v::Text(pair[1]));
    }
    return clips;
}

template <typename Backgrounds>
void RegisterBackgrounds(ComponentRegistry& registry, const std::string& name) {
    // One template serves both kinds of background. The setters take the concrete type, so a type
    // registered through it must have these four members or it does not compile.
    registry.Register<Backgrounds>(name)
        .Field("front", [](Backgrounds& s, const Json& j) { s.front = v::Text(j); })
        .Field("back", [](Backgrounds& s, const Json& j) { s.back = v::Text(j); })
        .Field("crossfade", [](Backgrounds& s, const Json& j) { s.crossfade = v::Number(j); })
        .Field("clips", [](Backgrounds& s, const Json& j) { s.clips = ClipsValue(j); });
}

UICompositeDataProvider::Map MapValue(const Json& j) {
    if (!j.is_object()) throw tavimo::engine::SceneError("expected an object of name: root texts");
    UICompositeDataProvider::Map map;
    // The entries arrive sorted by name, not in the order written, and the provider takes the
    // first that matches. With "data" and "data.item" both present, "this.data.item.text" is
    // therefore resolved by "data", as the shorter name sorts first.
    for (const auto& [name, root] : j.items())
        map.emplace_back(name, v::Text(root));
    return map;
}

// {"left": [fraction, offset], "right": ..., "top": ..., "bottom": ...}, every edge optional.
OrientationWidgetSwitch::AnchorSet AnchorSetValue(const Json& j) {
    if (!j.is_object()) throw tavimo::engine::SceneError("expected an object of anchor edges");
    OrientationWidgetSwitch::AnchorSet set;
    for (const auto& [edge, value] : j.items()) {
        // The first number is the fraction and the second the offset: {"left": [0.5, -20]} sets
        // the left edge to those two and leaves the other three as a new AnchorSet has them.
        std::vector<float> e = v::Numbers(value, 2);
        tavimo::engine::ui::Anchor::Edge anchor{e[0], e[1]};
        // Edge names are compared exactly, so "Left" or "middle" ends in the error below instead
        // of being passed over.
        if (edge == "left")
            set.left = anchor;
        else if (edge == "right")
            set.right = anchor;
        else if (edge == "top")
            set.top = anchor;
        else if (edge == "bottom")
            set.bottom = anchor;
        else
            throw tavimo::engine::SceneError("unknown anchor edge " + edge);
    }
    return set;
}

template <typename T> void RegisterCommandView(ComponentRegistry& registry, const char* name) {
    // T needs a `command` member that accepts a text. The component name is passed in separately,
    // as the template has no way to derive it from the type.
    registry.Register<T>(name).Field("command", [](T& view, const Json& j) { view.command = v::Text(j); });
}

void RegisterBindingViews(ComponentRegistry& registry) {
    // Both fields go through the setters, not straight to members, because a setter also rebinds
    // the views below. A map set after a path takes over, and a different path set after a map
    // clears it, so a scene should give one of the two.
    registry.Register<UIDataProviderParent>("UIDataProviderParent")
        .Field("path", [](UIDataProviderParent& p, const Json& j) { p.SetPath(v::Text(j)); })
        .Field("map", [](UIDataProviderParent& p, const Json& j) { p.SetKeys(MapValue(j)); });
    // The quoted names are what scenes are written against, while the members are the code's side.
    // A member can be renamed freely; a quoted name can only change together with the scenes that
    // use it. The setters capture nothing and get the component as an argument, so one
    // registration serves any number of instances.
    registry.Register<StateView>("StateView")
        .Field("variable", [](StateView& s, const Json& j) { s.variable = v::Text(j); })
        .Field("defaultState", [](StateView& s, const Json& j) { s.defaultState = v::Text(j); })
        .Field("caseSensitive", [](StateView& s, const Json& j) { s.caseSensitive = v::Boolean(j); })
        .Field("precharge", [](StateView& s, const Json& j) { s.precharge = v::Boolean(j); })
        .Field("showPrevStateDuringAnimations",
               [](StateView& s, const Json& j) { s.showPrevStateDuringAnimations = v::Boolean(j); });
    // StringView reads `variable` when it binds and, for a name without a dot, again when it
    // removes its listener. The value therefore has to be set before binding and left alone
    // afterwards.
    registry.Register<StringView>("StringView")
        .Field("variable", [](StringView& s, const Json& j) { s.variable = v::Text(j); })
        .Field("maxCharactersInLine",
               [](StringView& s, const Json& j) { s.maxCharactersInLine = v::Integer(j); });
    registry.Register<VisibleView>("VisibleView")
        .Field("variable", [](VisibleView& s, const Json& j) { s.variable = v::Text(j); })
        .Field("inverse", [](VisibleView& s, const Json& j) { s.inverse = v::Boolean(j); })
        .Field("changeValueWhen", [](VisibleView& s, const Json& j) {
            // The cast turns the number of the choice straight into the enumerator, so the texts
            // must stand in the order of the values of ChangeValueEvent. A new value needs its
            // text at the matching place.
            s.changeValueWhen =
                static_cast<VisibleView::ChangeValueEvent>(v::Choice(j, {"ON_CHANGE", "ON_START"}));
        });
    registry.Register<InputView>("InputView")
        .Field("target", [](InputView& s, const Json& j) { s.target = v::Text(j); })
        .Field("SubmitButton", [](InputView& s, const Json& j) { s.SubmitButton = v::Text(j); })
        .Field("nextInput", [](InputView& s, const Json& j) { s.nextInput = v::Text(j); });
    // The three command views take the same single field and differ in their type and scene name.
    RegisterCommandView<CommandView>(registry, "CommandView");
    RegisterCommandView<ButtonPressView>(registry, "ButtonPressView");
    RegisterCommandView<ButtonReleaseView>(registry, "ButtonReleaseView");
}

tavimo::engine::ui::Point PointValue(const Json& j) {
    // The list is read as x, then y.
    std::vector<float> xy = v::Numbers(j, 2);
    return {xy[0], xy[1]};
}

void RegisterScreenViews(ComponentRegistry& registry) {
    // A registration without fields still makes the name usable in a scene; it just offers nothing
    // to set there.
    registry.Register<ScreenDimensionsView>("ScreenDimensionsView");
    registry.Register<CameraOrientationSource>("CameraOrientationSource");
    registry.Register<ReadingDirectionView>("ReadingDirectionView");
    registry.Register<OrientationSwitch>("OrientationSwitch")
        .Field("portrait", [](OrientationSwitch& s, const Json& j) { s.portrait = v::Text(j); })
        .Field("landscape", [](OrientationSwitch& s, const Json& j) { s.landscape = v::Text(j); });
    // These fields share their names with OrientationSwitch but take anchor sets instead of texts,
    // such as "portrait": {"left": [0, 10]}. Each set is read by itself, so an edge missing from
    // one is not filled in from the other.
    registry.Register<OrientationWidgetSwitch>("OrientationWidgetSwitch")
        .Field("portrait", [](OrientationWidgetSwitch& s, const Json& j) { s.portrait = AnchorSetValue(j); })
        .Field("landscape",
               [](OrientationWidgetSwitch& s, const Json& j) { s.landscape = AnchorSetValue(j); });
    registry.Register<OrientationResetUI>("OrientationResetUI")
        .Field("portraitWidth", [](OrientationResetUI& s, const Json& j) { s.portraitWidth = v::Number(j); })
        .Field("landscapeHeight",
               [](OrientationResetUI& s, const Json& j) { s.landscapeHeight = v::Number(j); });
    registry.Register<OrientationPanelSwitch>("OrientationPanelSwitch")
        .Field("MaxLandscapeAspect",
               [](OrientationPanelSwitch& s, const Json& j) { s.MaxLandscapeAspect = v::Number(j); })
        .Field("MinPortraitAspect",
               [](OrientationPanelSwitch& s, const Json& j) { s.MinPortraitAspect = v::Number(j); });
    registry.Register<FitBackgroundToPanel>("FitBackgroundToPanel")
        .Field("bounds", [](FitBackgroundToPanel& s, const Json& j) { s.bounds = v::Text(j); });
    registry.Register<UIRotateSetDegrees>("UIRotateSetDegrees")
        .Field("rotateDegStep",
               [](UIRotateSetDegrees& s, const Json& j) {
                   // All three numbers are asked for, though the rotation uses only z. With [0, 0,
                   // -30] a widget at 350 degrees goes to 380, which wraps to 20. The values are
                   // copied singly because the member is a fixed array and the parsed list a
                   // vector.
                   std::vector<float> step = v::Numbers(j, 3);
                   s.rotateDegStep = {step[0], step[1], step[2]};
               })
        .Field("rotSpeed", [](UIRotateSetDegrees& s, const Json& j) { s.rotSpeed = v::Number(j); });
    registry.Register<AspectSwitch>("AspectSwitch")
        .Field("Aspect", [](AspectSwitch& s, const Json& j) { s.Aspect = v::Number(j); })
        .Field("Higher", [](AspectSwitch& s, const Json& j) { s.Higher = v::Text(j); })
        .Field("Lower", [](AspectSwitch& s, const Json& j) { s.Lower = v::Text(j); });
    registry.Register<CircleProgress>("CircleProgress")
        .Field("variable", [](CircleProgress& s, const Json& j) { s.variable = v::Text(j); })
        .Field("foreground", [](CircleProgress& s, const Json& j) { s.foreground = v::Text(j); })
        .Field("background", [](CircleProgress& s, const Json& j) { s.background = v::Text(j); });
    registry.Register<ContentProvider>("ContentProvider")
        .Field("dataId", [](ContentProvider& s, const Json& j) { s.dataId = v::Text(j); })
        .Field("dataPrefix", [](ContentProvider& s, const Json& j) { s.dataPrefix = v::Text(j); })
        .Field("resultId", [](ContentProvider& s, const Json& j) { s.resultId = v::Text(j); });
    registry.Register<IndustryView>("IndustryView")
        .Field("buttonTemplate", [](IndustryView& s, const Json& j) { s.buttonTemplate = v::Text(j); })
        .Field("labelPath", [](IndustryView& s, const Json& j) { s.labelPath = v::Text(j); });
    registry.Register<IndustryButton>("IndustryButton")
        .Field("Generic", [](IndustryButton& s, const Json& j) { s.Generic = v::Text(j); })
        .Field("Selected", [](IndustryButton& s, const Json& j) { s.Selected = v::Text(j); })
        .Field("label", [](IndustryButton& s, const Json& j) { s.label = v::Text(j); });
    registry.Register<LanguagesView>("LanguagesView")
        .Field("buttonTemplate", [](LanguagesView& s, const Json& j) { s.buttonTemplate = v::Text(j); })
        .Field("textPath", [](LanguagesView& s, const Json& j) { s.textPath = v::Text(j); })
        .Field("cellHeight", [](LanguagesView& s, const Json& j) { s.cellHeight = v::Number(j); });
    registry.Register<LanguageButton>("LanguageButton");
    registry.Register<DemoCustomInputView>("DemoCustomInputView")
        .Field("testString", [](DemoCustomInputView& s, const Json& j) { s.testString = v::Text(j); })
        .Field("textSpeed", [](DemoCustomInputView& s, const Json& j) { s.textSpeed = v::Number(j); });
    // The fields offered are the settings; the start, target and progress of a scroll are left
    // out, as the view overwrites them whenever one begins. `tweenSpeed` has to be above zero: 4
    // finishes in a quarter of a second, while 0 never arrives and so never reports completion.
    registry.Register<StatsTutorialView>("StatsTutorialView")
        .Field("voicePrintPosition",
               [](StatsTutorialView& s, const Json& j) { s.voicePrintPosition = v::Number(j); })
        .Field("tipsPosition", [](StatsTutorialView& s, const Json& j) { s.tipsPosition = v::Number(j); })
        .Field("tweenSpeed", [](StatsTutorialView& s, const Json& j) { s.tweenSpeed = v::Number(j); });
    RegisterBackgrounds<StillBackgrounds>(registry, "StillBackgrounds");
    RegisterBackgrounds<LiveBackgrounds>(registry, "LiveBackgrounds");
    // The still switching and the still background are separate components that meet in the
    // variable "runtime.still_background". A scene without `holdTime` keeps the 30 seconds given
    // by the constructor.
    registry.Register<StillBackgroundsSwitching>("StillBackgroundsSwitching")
        .Field("holdTime", [](StillBackgroundsSwitching& s, const Json& j) { s.holdTime = v::Number(j); });
    registry.Register<LiveBackgroundsSwitching>("LiveBackgroundsSwitching")
        .Field("holdTime", [](LiveBackgroundsSwitching& s, const Json& j) { s.holdTime = v::Number(j); });
    registry.Register<IntroMovie>("IntroMovie")
        .Field("film", [](IntroMovie& s, const Json& j) { s.film = v::Text(j); })
        .Field("still", [](IntroMovie& s, const Json& j) { s.still = v::Text(j); })
        .Field("skipButton", [](IntroMovie& s, const Json& j) { s.skipButton = v::Text(j); });
}

void RegisterVoicePrintViews(ComponentRegistry& registry) {
    registry.Register<VoicePrintView>("VoicePrintView")
        .Field("dotTemplate", [](VoicePrintView& s, const Json& j) { s.dotTemplate = v::Text(j); })
        .Field("smallestSize", [](VoicePrintView& s, const Json& j) { s.smallestSize = v::Number(j); });
    registry.Register<VoiceSphere>("VoiceSphere");
    registry.Register<VoiceBillboard>("VoiceBillboard");
    registry.Register<VoiceSpheresView>("VoiceSpheresView")
        .Field("center", [](VoiceSpheresView& s, const Json& j) { s.center = PointValue(j); });
    // The leading underscores belong to the scene names as well, so `_center` here and `center` on
    // VoiceSpheresView are not interchangeable, although both take an [x, y] pair.
    registry.Register<VoiceBillboardsView>("VoiceBillboardsView")
        .Field("_range", [](VoiceBillboardsView& s, const Json& j) { s._range = v::Number(j); })
        .Field("_center", [](VoiceBillboardsView& s, const Json& j) { s._center = PointValue(j); });
    registry.Register<VoicePrintCamera>("VoicePrintCamera");
    registry.Register<VoicePrintDisplay>("VoicePrintDisplay");
    registry.Register<VoiceSphereLocation>("VoiceSphereLocation")
        .Field("element", [](VoiceSphereLocation& s, const Json& j) { s.element = v::Text(j); });
    // The two tables are separate types with the same field, each registered in full, so a field
    // added to one does not appear on the other.
    registry.Register<QAAccentsView>("QAAccentsView")
        .Field("rowTemplate", [](QAAccentsView& s, const Json& j) { s.rowTemplate = v::Text(j); });
    registry.Register<QADialectsView>("QADialectsView")
        .Field("rowTemplate", [](QADialectsView& s, const Json& j) { s.rowTemplate = v::Text(j); });
}

} // namespace

// Has to run before a scene that names these components is loaded. The engine's own UI components
// are registered first, then the groups from this unit, then the prompt and lesson views through
// their own functions. A new view needs one registration in the group it fits; a new group also
// needs its call here, or its names stay unknown to the registry.
void RegisterViewComponents() {
    tavimo::engine::ui::RegisterUiComponents();
    ComponentRegistry& registry = ComponentRegistry::Instance();
    RegisterBindingViews(registry);
    RegisterScreenViews(registry);
    RegisterVoicePrintViews(registry);
    RegisterPromptViews(registry);
    RegisterLessonViews(registry);
}

} // namespace MERAK::LQ::views
