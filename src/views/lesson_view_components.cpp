/*
 * Makes the lesson views known to the component registry, pairing each type with a name and with
 * setters that convert JSON values into its public fields. RegisterLessonViews is the single entry
 * point, and the two templates serve the view types that share the same fields. The setters only
 * store values; the views act on them later.
 */
#include "views/lesson_view_components.h"

#include "engine/ui/ui_components.h"
#include "views/assessment_results.h"
#include "views/lesson_progress.h"
#include "views/prompt_fade.h"
#include "views/score_gauge.h"

namespace MERAK::LQ::views {
namespace {

using Json = nlohmann::json;
namespace v = tavimo::engine::scene_values;
using tavimo::engine::ui::ColorValue;

// T needs public `alpha` and `alphaFade` members that accept a number. Each setter takes the
// concrete T, so one body serves both prompt types.
template <typename T> void RegisterFade(tavimo::engine::ComponentRegistry& registry, const char* name) {
    registry.Register<T>(name)
        .Field("alpha", [](T& f, const Json& j) { f.alpha = v::Number(j); })
        .Field("alphaFade", [](T& f, const Json& j) { f.alphaFade = v::Number(j); });
}

template <typename T>
void RegisterCountProgress(tavimo::engine::ComponentRegistry& registry, const char* name) {
    // `progress` is inherited from PhraseCountProgress, whose constructor is protected, so the
    // concrete types are registered rather than that base.
    registry.Register<T>(name).Field("progress", [](T& p, const Json& j) { p.progress = v::Text(j); });
}

} // namespace

void RegisterLessonViews(tavimo::engine::ComponentRegistry& registry) {
    // The converter follows the member: Text for names and paths, Integer for the bounds,
    // ColorValue for the three colours. A new field needs the one that fits its type.
    registry.Register<AdaptiveResults>("AdaptiveResults")
        .Field("variable", [](AdaptiveResults& r, const Json& j) { r.variable = v::Text(j); })
        .Field("label", [](AdaptiveResults& r, const Json& j) { r.label = v::Text(j); })
        .Field("background", [](AdaptiveResults& r, const Json& j) { r.background = v::Text(j); })
        .Field("foreground", [](AdaptiveResults& r, const Json& j) { r.foreground = v::Text(j); })
        .Field("min", [](AdaptiveResults& r, const Json& j) { r.min = v::Integer(j); })
        .Field("max", [](AdaptiveResults& r, const Json& j) { r.max = v::Integer(j); })
        .Field("high", [](AdaptiveResults& r, const Json& j) { r.high = ColorValue(j); })
        .Field("middle", [](AdaptiveResults& r, const Json& j) { r.middle = ColorValue(j); })
        .Field("low", [](AdaptiveResults& r, const Json& j) { r.low = ColorValue(j); });
    // `value` and `target` are left out because the view computes them from its variables as it
    // runs.
    registry.Register<AdaptiveProgress>("AdaptiveProgress")
        .Field("progress", [](AdaptiveProgress& p, const Json& j) { p.progress = v::Text(j); })
        .Field("speed", [](AdaptiveProgress& p, const Json& j) { p.speed = v::Number(j); })
        .Field("minSpeed", [](AdaptiveProgress& p, const Json& j) { p.minSpeed = v::Number(j); });
    // Here too `value` and `target` stay out: their differing defaults are what makes the first
    // frame draw the bar.
    registry.Register<TeachProgress>("TeachProgress").Field("progress", [](TeachProgress& p, const Json& j) {
        p.progress = v::Text(j);
    });
    RegisterCountProgress<IntroProgress>(registry, "IntroProgress");
    RegisterCountProgress<ElicitedImitationProgress>(registry, "ElicitedImitationProgress");
    RegisterFade<IntroPrompt>(registry, "IntroPrompt");
    RegisterFade<ElicitedImitationPrompt>(registry, "ElicitedImitationPrompt");
    // Registered by name alone, with no fields to set.
    registry.Register<ElicitedImitationResults>("ElicitedImitationResults");
}

} // namespace MERAK::LQ::views
