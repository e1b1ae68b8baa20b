/*
 * Reduces the visible state of a UI tree to one 64-bit number, so that two frames can be compared
 * without drawing them. FrameSignature feeds in the screen size and then walks the objects depth
 * first from the root, parents before children. Equal input gives equal numbers; a change in it
 * almost surely gives a different one.
 */
#include "engine/backends/sdl/frame_signature.h"

#include <string>

#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/widget.h"

namespace tavimo::engine {
namespace {

// FNV-1a over the bytes fed in.
class Digest {
public:
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 1099511628211ull;
        }
    }
    void Add(float number) { Add(&number, sizeof number); }
    void Add(const std::string& text) {
        Add(text.data(), text.size());
        // The closing zero keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise
        // feed the same bytes.
        Add("\0", 1);
    }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 14695981039346656037ull;
};

void AddObject(const GameObject& object, Digest& digest) {
    if (!object.ActiveSelf()) return;
    digest.Add(object.Name());
    if (ui::Widget* widget = ui::WidgetOf(object)) {
        // Leaving here also skips the button, the input field and the children, so a disabled
        // widget takes its whole subtree out of the signature.
        if (!widget->Enabled()) return;
        const ui::Rect world = widget->WorldRect();
        const ui::Color& color = widget->GetColor();
        for (float number : {world.x, world.y, world.width, world.height, color.r, color.g, color.b, color.a,
                             widget->EffectiveAlpha(), widget->Rotation()})
            digest.Add(number);
        // What a widget shows (texts with their mark-up, fill amounts, pressed states) is in its description.
        digest.Add(widget->Describe());
    }
    if (auto button = object.GetComponent<ui::Button>()) digest.Add(button->Pressed() ? "pressed" : "");
    if (auto input = object.GetComponent<ui::InputField>()) digest.Add(input->Focused() ? "focused" : "");
    // Order counts in the hash, so swapping two differing siblings alters the result even if
    // neither changed.
    for (const GameObject* child : object.Children())
        AddObject(*child, digest);
}

} // namespace

std::uint64_t FrameSignature(ui::UiRoot& root) {
    Digest digest;
    for (float size : {float(root.ScreenWidth()), float(root.ScreenHeight())})
        digest.Add(size);
    AddObject(*root.Object(), digest);
    return digest.Value();
}

} // namespace tavimo::engine
