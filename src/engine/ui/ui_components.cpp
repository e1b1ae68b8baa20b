/*
 * Ties the names and JSON values of a scene to the setters of the UI components. Each type is
 * registered under its class name and then given fields, where a field is a name plus a function
 * that converts the JSON value and hands it to the component. The drawn types share one set of
 * fields added by WidgetFields, while behaviours such as Button or Tween get only their own.
 * Colours, points and motions are read by a few converters used across the types, and a malformed
 * colour or clip ends in a SceneError. The only state touched is the component registry.
 */
#include "engine/ui/ui_components.h"

#include "engine/scene/component_registry.h"
#include "engine/ui/anchor.h"
#include "engine/ui/animation.h"
#include "engine/ui/button.h"
#include "engine/ui/grid.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/sprite.h"
#include "engine/ui/texture.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_root.h"

namespace tavimo::engine::ui {
namespace {

using Json = nlohmann::json;
namespace v = scene_values;

// Asks for two numbers and indexes both, so it relies on Numbers returning at least two. The order
// is x, then y: [12, -4] gives x 12 and y -4.
Point PointValue(const Json& value) {
    std::vector<float> xy = v::Numbers(value, 2);
    return {xy[0], xy[1]};
}

// The pair fills an Edge in the order of its members, fraction first and offset second, so [1,
// -10] is fraction 1 with offset -10.
Anchor::Edge EdgeValue(const Json& value) {
    std::vector<float> edge = v::Numbers(value, 2);
    return {edge[0], edge[1]};
}

// Reads the motion members of `spec`, leaving the others alone; false when a member is not one.
bool MotionMember(Motion& motion, const std::string& key, const Json& value) {
    // Keys match exactly, case included, and an unmatched key returns before its value is looked
    // at. Tween fields and animation clips both come through here, and the six names are listed
    // again where Tween is registered: a new motion member needs an entry in both places.
    if (key == "alphaFrom")
        motion.alphaFrom = v::Number(value);
    else if (key == "alphaTo")
        motion.alphaTo = v::Number(value);
    else if (key == "offsetFrom")
        motion.offsetFrom = PointValue(value);
    else if (key == "offsetTo")
        motion.offsetTo = PointValue(value);
    else if (key == "colorFrom")
        motion.colorFrom = ColorValue(value);
    else if (key == "colorTo")
        motion.colorTo = ColorValue(value);
    else
        return false;
    return true;
}

// Adds the shared fields to one registered type. It is a template so that each function receives
// the concrete T and calls the setters on it without a cast. It has to be called once for every
// drawn type, because the fields are added to the Type passed in and not inherited from the
// registration of Widget.
template <typename T> void WidgetFields(ComponentRegistry::Type<T>& type) {
    type.Field("rect",
               [](T& w, const Json& j) {
                   // The order is x, y, width, height: [10, 20, 100, 40] is a box 100 wide and 40
                   // high at (10, 20).
                   std::vector<float> r = v::Numbers(j, 4);
                   w.SetLocalRect({r[0], r[1], r[2], r[3]});
               })
        .Field("position",
               [](T& w, const Json& j) {
                   Point p = PointValue(j);
                   w.SetPosition(p.x, p.y);
               })
        .Field("size",
               [](T& w, const Json& j) {
                   Point p = PointValue(j);
                   w.SetSize(p.x, p.y);
               })
        .Field("color", [](T& w, const Json& j) { w.SetColor(ColorValue(j)); })
        .Field("alpha", [](T& w, const Json& j) { w.SetAlpha(v::Number(j)); })
        .Field("depth", [](T& w, const Json& j) { w.SetDepth(v::Integer(j)); })
        .Field("offset", [](T& w, const Json& j) { w.SetOffset(PointValue(j)); })
        .Field("rotation", [](T& w, const Json& j) { w.SetRotation(v::Number(j)); });
}

// Each block follows the same steps: register the type, add the shared fields, then chain the
// fields that only this type has. A new drawn type that skips WidgetFields could not be placed or
// coloured from a scene.
void RegisterWidgets(ComponentRegistry& registry) {
    auto widget = registry.Register<Widget>("Widget");
    WidgetFields(widget);

    auto root = registry.Register<UiRoot>("UiRoot");
    WidgetFields(root);
    root.Field("clearColor", [](UiRoot& r, const Json& j) { r.SetClearColor(ColorValue(j)); });

    auto sprite = registry.Register<Sprite>("Sprite");
    WidgetFields(sprite);
    // Width and colour of the outline share one setter, and so do size and colour of the glow.
    // Each of those fields therefore passes the current value of its partner back in, which lets a
    // scene give the two in either order, or only one of them.
    sprite
        .Field("shape",
               [](Sprite& s, const Json& j) {
                   // The result of Choice is cast straight to the enum, so the names must be
                   // listed in the order of the enumerators. The same holds for every other Choice
                   // below: reordering an enum without its list would silently swap the meanings.
                   s.SetShape(static_cast<Sprite::Shape>(v::Choice(j, {"Rectangle", "Disc"})));
               })
        .Field("radius", [](Sprite& s, const Json& j) { s.SetCornerRadius(v::Number(j)); })
        .Field("fill", [](Sprite& s, const Json& j) { s.SetFillAmount(v::Number(j)); })
        .Field("fillOrigin",
               [](Sprite& s, const Json& j) {
                   s.SetFillOrigin(static_cast<Sprite::FillOrigin>(v::Choice(j, {"Left", "Right"})));
               })
        .Field("gradient", [](Sprite& s, const Json& j) { s.SetGradient(ColorValue(j)); })
        .Field("outlineWidth", [](Sprite& s, const Json& j) { s.SetOutline(v::Number(j), s.OutlineColor()); })
        .Field("outlineColor",
               [](Sprite& s, const Json& j) { s.SetOutline(s.OutlineWidth(), ColorValue(j)); })
        .Field("glow", [](Sprite& s, const Json& j) { s.SetGlow(v::Number(j), s.GlowColor()); })
        .Field("glowColor", [](Sprite& s, const Json& j) { s.SetGlow(s.GlowSize(), ColorValue(j)); });

    auto label = registry.Register<Label>("Label");
    WidgetFields(label);
    label.Field("text", [](Label& l, const Json& j) { l.SetText(v::Text(j)); })
        .Field("fontSize", [](Label& l, const Json& j) { l.SetFontSize(v::Integer(j)); })
        .Field("fontScale", [](Label& l, const Json& j) { l.SetFontScale(v::Number(j)); })
        .Field("bold",
               [](Label& l, const Json& j) {
                   l.SetWeight(v::Boolean(j) ? FontWeight::Bold : FontWeight::Regular);
               })
        .Field("align",
               [](Label& l, const Json& j) {
                   l.SetAlign(static_cast<HorizontalAlign>(v::Choice(j, {"Left", "Center", "Right"})));
               })
        .Field("valign",
               [](Label& l, const Json& j) {
                   l.SetVAlign(static_cast<VerticalAlign>(v::Choice(j, {"Top", "Middle", "Bottom"})));
               })
        .Field("lineSpacing", [](Label& l, const Json& j) { l.SetLineSpacing(v::Number(j)); })
        .Field("overflow", [](Label& l, const Json& j) {
            l.SetOverflow(static_cast<Label::Overflow>(
                v::Choice(j, {"Clamp", "ResizeHeight", "ResizeFreely", "Shrink"})));
        });

    auto texture = registry.Register<Texture>("Texture");
    WidgetFields(texture);
    texture.Field("image", [](Texture& t, const Json& j) { t.SetImage(v::Text(j)); });

    auto panel = registry.Register<Panel>("Panel");
    WidgetFields(panel);
    panel.Field("clipping", [](Panel& p, const Json& j) { p.SetClipping(v::Boolean(j)); })
        .Field("clipOffset", [](Panel& p, const Json& j) { p.SetClipOffset(PointValue(j)); });
}

// These types do not go through WidgetFields, so a rect or colour is not accepted under their
// names; it belongs to a widget component.
void RegisterBehaviours(ComponentRegistry& registry) {
    registry.Register<Button>("Button").Field(
        "pressedColor", [](Button& b, const Json& j) { b.SetPressedColor(ColorValue(j)); });
    registry.Register<InputField>("InputField")
        .Field("value", [](InputField& f, const Json& j) { f.SetValue(v::Text(j)); })
        .Field("placeholder", [](InputField& f, const Json& j) { f.SetPlaceholder(v::Text(j)); })
        .Field("placeholderObject", [](InputField& f, const Json& j) { f.SetPlaceholderObject(v::Text(j)); })
        .Field("characterLimit", [](InputField& f, const Json& j) { f.SetCharacterLimit(v::Integer(j)); });
    registry.Register<ScrollView>("ScrollView");
    registry.Register<Grid>("Grid")
        .Field("cellHeight", [](Grid& g, const Json& j) { g.SetCellHeight(v::Number(j)); })
        .Field("cellWidth", [](Grid& g, const Json& j) { g.SetCellWidth(v::Number(j)); })
        .Field("columns", [](Grid& g, const Json& j) { g.SetColumns(v::Integer(j)); });
    // Edges are assigned straight to public members, so an edge the scene leaves out keeps the
    // value the Anchor was constructed with.
    registry.Register<Anchor>("Anchor")
        .Field("left", [](Anchor& a, const Json& j) { a.left = EdgeValue(j); })
        .Field("right", [](Anchor& a, const Json& j) { a.right = EdgeValue(j); })
        .Field("top", [](Anchor& a, const Json& j) { a.top = EdgeValue(j); })
        .Field("bottom", [](Anchor& a, const Json& j) { a.bottom = EdgeValue(j); })
        .Field("centerX", [](Anchor& a, const Json& j) { a.centerX = EdgeValue(j); })
        .Field("centerY", [](Anchor& a, const Json& j) { a.centerY = EdgeValue(j); });

    auto tween = registry.Register<Tween>("Tween");
    // One loop serves the six motion fields, as they differ only in the key passed on to
    // MotionMember.
    for (const char* name : {"alphaFrom", "alphaTo", "offsetFrom", "offsetTo", "colorFrom", "colorTo"}) {
        // Copied into a string that the function captures by value, because the function stays in
        // the registry after this loop variable is gone.
        std::string key = name;
        // The result can be ignored: the key comes from the list above, and MotionMember knows
        // each of those names.
        tween.Field(key, [key](Tween& t, const Json& j) { MotionMember(t.motion, key, j); });
    }
    tween.Field("duration", [](Tween& t, const Json& j) { t.duration = v::Number(j); })
        .Field("delay", [](Tween& t, const Json& j) { t.delay = v::Number(j); })
        .Field("style",
               [](Tween& t, const Json& j) {
                   // Style declares Once, Loop, PingPong as 0, 1, 2, and the list here has the
                   // same order, so "PingPong" becomes 2.
                   t.style = static_cast<Tween::Style>(v::Choice(j, {"Once", "Loop", "PingPong"}));
               })
        .Field("ease", [](Tween& t, const Json& j) { t.ease = v::Boolean(j); })
        .Field("playOnEnable", [](Tween& t, const Json& j) { t.playOnEnable = v::Boolean(j); });

    registry.Register<Animation>("Animation").Field("clips", [](Animation& a, const Json& j) {
        // Clips are checked and added one at a time. If a later clip is malformed, the exception
        // leaves the earlier ones already added to the component.
        if (!j.is_object()) throw SceneError("clips must be an object of clips by name");
        // A nlohmann::json object iterates in key order, so clips are added sorted by name and not
        // in the order they were written.
        for (const auto& [name, spec] : j.items()) {
            if (!spec.is_object()) throw SceneError("clip " + name + " must be an object");
            Animation::Clip clip;
            for (const auto& [key, value] : spec.items()) {
                // The length belongs to the clip itself, so it is picked out before the rest goes
                // to MotionMember. A key that neither accepts is an error, which makes a misspelt
                // "alphaForm" fail loudly instead of being ignored.
                if (key == "length")
                    clip.length = v::Number(value);
                else if (!MotionMember(clip.motion, key, value)) {
                    throw SceneError("unknown member \"" + key + "\" of clip " + name);
                }
            }
            // Added only after each of its members has been read, so a half-read clip does not
            // reach the component.
            a.AddClip(name, std::move(clip));
        }
    });
}

} // namespace

// FromHex reports bad text by an empty optional, which becomes a SceneError quoting the offending
// value. It stands outside the unnamed namespace because the header offers it to other readers of
// scene fields.
Color ColorValue(const Json& value) {
    std::optional<Color> color = Color::FromHex(v::Text(value));
    if (!color) throw SceneError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + value.dump());
    return *color;
}

// Only fills the registry and creates no component, so it must run before anything looks these
// type names up there.
void RegisterUiComponents() {
    ComponentRegistry& registry = ComponentRegistry::Instance();
    RegisterWidgets(registry);
    RegisterBehaviours(registry);
}

} // namespace tavimo::engine::ui
