/*
 * Makes the prompt, result and recording components usable from scene data. Each type is
 * registered under a string name, and its fields get setters that convert a JSON value and write
 * one public member. RegisterPromptViews is the entry point and passes the same registry to two
 * local helpers. The strings are what scene data is keyed by, so renaming a C++ member is harmless
 * to scenes as long as its string stays the same.
 */
#include "views/prompt_view_components.h"

#include "engine/ui/ui_components.h"
#include "views/label_background.h"
#include "views/phonemes_view.h"
#include "views/prompt_view.h"
#include "views/recording_button.h"
#include "views/result_views.h"

namespace MERAK::LQ::views {
namespace {

using Json = nlohmann::json;
namespace v = tavimo::engine::scene_values;
using tavimo::engine::ui::ColorValue;

// Field strings match the member spelling letter for letter, as in "worsttWord" and "hightlight".
// Scene data has to use exactly that spelling to reach the setter.
void RegisterPrompt(tavimo::engine::ComponentRegistry& registry) {
    // Templates and object paths are only stored as text here; nothing is looked up or built yet.
    // A setter that is not called leaves the member's initialiser in place, so designFontSize
    // stays 40.
    registry.Register<Prompt>("Prompt")
        .Field("textColor", [](Prompt& p, const Json& j) { p.textColor = ColorValue(j); })
        .Field("correctWord", [](Prompt& p, const Json& j) { p.correctWord = ColorValue(j); })
        .Field("incorrectWord", [](Prompt& p, const Json& j) { p.incorrectWord = ColorValue(j); })
        .Field("worsttWord", [](Prompt& p, const Json& j) { p.worsttWord = ColorValue(j); })
        .Field("wordBox", [](Prompt& p, const Json& j) { p.wordBox = v::Text(j); })
        .Field("noiseMarker", [](Prompt& p, const Json& j) { p.noiseMarker = v::Text(j); })
        .Field("brokenMarker", [](Prompt& p, const Json& j) { p.brokenMarker = v::Text(j); })
        .Field("slowMarker", [](Prompt& p, const Json& j) { p.slowMarker = v::Text(j); })
        .Field("accentMarker", [](Prompt& p, const Json& j) { p.accentMarker = v::Text(j); })
        .Field("textBounds", [](Prompt& p, const Json& j) { p.textBounds = v::Text(j); })
        .Field("endMarker", [](Prompt& p, const Json& j) { p.endMarker = v::Text(j); })
        .Field("designFontSize", [](Prompt& p, const Json& j) { p.designFontSize = v::Number(j); });
    // The colour fields are called "correct" and "incorrect" here but "correctWord" and
    // "incorrectWord" on Prompt, so a block of scene values cannot be moved between the two
    // components unchanged.
    registry.Register<Phonemes>("Phonemes")
        .Field("textColor", [](Phonemes& p, const Json& j) { p.textColor = ColorValue(j); })
        .Field("correct", [](Phonemes& p, const Json& j) { p.correct = ColorValue(j); })
        .Field("incorrect", [](Phonemes& p, const Json& j) { p.incorrect = ColorValue(j); })
        .Field("wordBox", [](Phonemes& p, const Json& j) { p.wordBox = v::Text(j); });
    registry.Register<LabelBackground>("LabelBackground")
        .Field("lowlight", [](LabelBackground& b, const Json& j) { b.lowlight = ColorValue(j); })
        .Field("hightlight", [](LabelBackground& b, const Json& j) { b.hightlight = ColorValue(j); })
        .Field("special_lowlight",
               [](LabelBackground& b, const Json& j) { b.special_lowlight = ColorValue(j); })
        .Field("special_hightlight",
               [](LabelBackground& b, const Json& j) { b.special_hightlight = ColorValue(j); })
        .Field("special", [](LabelBackground& b, const Json& j) { b.special = v::Boolean(j); })
        .Field("ramp", [](LabelBackground& b, const Json& j) { b.ramp = v::Number(j); });
    // This names a component type, while "textBounds" on Prompt is a field holding an object path;
    // the two differ only in the first letter.
    registry.Register<TextBounds>("TextBounds").Field("label", [](TextBounds& t, const Json& j) {
        t.label = v::Text(j);
    });
}

void RegisterResultViews(tavimo::engine::ComponentRegistry& registry) {
    registry.Register<FeebackView>("FeebackView")
        .Field("pass", [](FeebackView& f, const Json& j) { f.pass = v::Text(j); })
        .Field("fail", [](FeebackView& f, const Json& j) { f.fail = v::Text(j); })
        .Field("unrecognized", [](FeebackView& f, const Json& j) { f.unrecognized = v::Text(j); });
    // Play and Stop are inherited from PlayStopView, but the setters take the registered type, so
    // each derived view lists them again.
    registry.Register<PlaybackActiveView>("PlaybackActiveView")
        .Field("Play", [](PlaybackActiveView& p, const Json& j) { p.Play = v::Text(j); })
        .Field("Stop", [](PlaybackActiveView& p, const Json& j) { p.Stop = v::Text(j); });
    registry.Register<ReplayActiveView>("ReplayActiveView")
        .Field("Play", [](ReplayActiveView& p, const Json& j) { p.Play = v::Text(j); })
        .Field("Stop", [](ReplayActiveView& p, const Json& j) { p.Stop = v::Text(j); });
    // Has no fields because it takes its input from the Button on the same object.
    registry.Register<RecordingButton>("RecordingButton");
    // The speed multiplies seconds inside a cosine, so it is in radians per second: 1 gives a
    // pulse of about 6.3 seconds, 2 one of about 3.1.
    registry.Register<RecordingAnimation>("RecordingAnimation")
        .Field("speed", [](RecordingAnimation& a, const Json& j) { a.speed = v::Number(j); });
}

} // namespace

// The helpers register different names, so neither relies on the other having run.
void RegisterPromptViews(tavimo::engine::ComponentRegistry& registry) {
    RegisterPrompt(registry);
    RegisterResultViews(registry);
}

} // namespace MERAK::LQ::views
