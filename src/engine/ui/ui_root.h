#pragma once

#include <optional>
#include <string>

#include "engine/ui/geometry.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/widget.h"

namespace tavimo::engine {
class ObjectTree;
}

namespace tavimo::engine::ui {

class Button;
class Label;

// The top of a screen's widgets: a box of layout units scaled onto the screen's pixels. By default it
// is kDesignWidth units wide and as tall as the screen's aspect makes it; Constrain can fix its
// height instead, so that a wide window shows the same layout height as a tall one. It lays out (anchors,
// text), draws through a UiRenderer and routes the pointer to buttons and links. Main thread only.
class UiRoot : public Widget {
public:
    static constexpr float kDesignWidth = 1125;

    // The first root object of the tree that carries a UiRoot, or null.
    static UiRoot* Find(const ObjectTree& tree);

    // Which side of the layout keeps its size in units when the screen changes.
    enum class Fit { Width, Height };

    void SetScreenSize(int width, int height);
    // The layout becomes `units` wide (Fit::Width) or high (Fit::Height); values below 1 count as 1.
    void Constrain(Fit fit, float units);
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    // Pixels per layout unit.
    float Scale() const { return scale_; }

    // Background behind every widget.
    void SetClearColor(const Color& color) { clear_ = color; }

    // Applies every anchor, top-down, and lays out the text of labels that size themselves.
    void UpdateLayout();
    // Lays out, then draws every shown widget in tree order.
    void Render(UiRenderer& renderer);

    // The pointer, in screen pixels. Down presses the topmost button under it; up releases the
    // pressed button and, when still over it, clicks it and reports the link under the pointer to
    // the label on the button's object.
    void PointerDown(Point pixels);
    void PointerUp(Point pixels);
    void Tap(Point pixels);
    // Every press of the pointer, in screen pixels (origin top left), once the button under it (if
    // any) is pressed: for watchers of raw presses anywhere on the screen.
    UiEvent<Point>& OnPointerDown() { return pointerDown_; }
    // The latest pointer position, in layout units.
    Point LastPointer() const { return pointer_; }

    // The topmost shown button whose widget lies under a point in layout units, or null.
    Button* ButtonAt(Point world);

protected:
    void OnLateFrame() override { UpdateLayout(); }
    int FrameOrder() const override { return 1000; }

private:
    Point ToWorld(Point pixels) const { return {pixels.x / scale_, pixels.y / scale_}; }

    void ApplyScale();

    Fit fit_ = Fit::Width;
    float fitted_ = kDesignWidth;
    int screenWidth_ = 720;
    int screenHeight_ = 1280;
    float scale_ = 720 / kDesignWidth;
    Color clear_{0, 0, 0, 1};
    Point pointer_;
    Button* pressed_ = nullptr;
    std::weak_ptr<Component> pressedAlive_;
    UiEvent<Point> pointerDown_;
};

} // namespace tavimo::engine::ui
