#pragma once

#include <string>

#include "engine/component.h"
#include "engine/ui/geometry.h"

namespace tavimo::engine::ui {

class UiRenderer;

// Something with a box on screen: the base of every drawn widget. The box is in layout units
// relative to the top-left corner of the nearest widget above it (a panel's clip offset shifts its
// children), y down. Drawing order is tree order; `depth` orders siblings (lower first), and a child
// with a negative depth draws behind its parent. A widget
// draws only while its object is active in the hierarchy and the component enabled; a disabled widget
// also hides (and keeps the pointer from) everything below it. Main thread only.
class Widget : public Component {
public:
    const Rect& LocalRect() const { return rect_; }
    void SetLocalRect(const Rect& rect);
    void SetPosition(float x, float y) { SetLocalRect({x, y, rect_.width, rect_.height}); }
    void SetSize(float width, float height) { SetLocalRect({rect_.x, rect_.y, width, height}); }
    float Width() const { return rect_.width; }
    float Height() const { return rect_.height; }

    const Color& GetColor() const { return color_; }
    virtual void SetColor(const Color& color) { color_ = color; }
    // Fades the widget and everything below it (the colour's own alpha fades only this widget).
    float Alpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = alpha; }
    // Alpha() times that of every widget above it.
    float EffectiveAlpha() const;
    // The colour to draw `color` with here: its alpha times EffectiveAlpha().
    Color Faded(const Color& color) const { return color.WithAlpha(color.a * EffectiveAlpha()); }

    // A shift on top of the box, for animations: anchors and grids set the box, motions the offset.
    Point Offset() const { return offset_; }
    void SetOffset(Point offset) { offset_ = offset; }

    int Depth() const { return depth_; }
    void SetDepth(int depth) { depth_ = depth; }

    // Turns the widget and everything below it about the centre of its box, in degrees clockwise on
    // screen. Only the drawing turns: anchors, clips and the pointer keep the upright box, which is
    // what a spinning indicator or a tilted badge needs. Kept within a turn; a value that is not a
    // finite number counts as 0.
    float Rotation() const { return rotation_; }
    void SetRotation(float degrees);

    // The nearest widget on an ancestor object (not this object), or null.
    Widget* ParentWidget() const;
    // The box in root layout units.
    Rect WorldRect() const;
    // A box given in this widget's own coordinates (never mirrored), in root layout units.
    Rect ToWorld(const Rect& local) const;
    Point ToLocal(Point world) const;

    // One line for the text tree of the screen: the kind and what a learner sees of it.
    virtual std::string Describe() { return "widget"; }

    // Draws the widget itself (children are drawn by the renderer's walk). `world` is WorldRect().
    virtual void Draw(UiRenderer&, const Rect& /*world*/) {}
    // Where this widget's children start, in its own coordinates (a panel's clip offset).
    virtual Point ChildOrigin() const { return {0, 0}; }
    // True when the children are clipped to this widget's box.
    virtual bool ClipsChildren() const { return false; }
    // True when the children stay where they are placed in a right-to-left interface.
    virtual bool KeepsChildrenUnmirrored() const { return false; }

protected:
    // The box changed size (not only position).
    virtual void OnResize() {}

private:
    Rect rect_;
    Color color_;
    float alpha_ = 1;
    Point offset_;
    int depth_ = 0;
    float rotation_ = 0;
};

// The widget on `object` itself, or null.
Widget* WidgetOf(const GameObject& object);

} // namespace tavimo::engine::ui
