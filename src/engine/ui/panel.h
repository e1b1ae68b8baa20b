#pragma once

#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

// A region whose children are shifted by minus the clip offset and, when clipping, drawn and hit
// only inside its box: the window of a scroll view.
class Panel : public Widget {
public:
    bool Clipping() const { return clipping_; }
    void SetClipping(bool clipping) { clipping_ = clipping; }
    Point ClipOffset() const { return offset_; }
    void SetClipOffset(Point offset) { offset_ = offset; }

    Point ChildOrigin() const override { return {-offset_.x, -offset_.y}; }
    bool ClipsChildren() const override { return clipping_; }

private:
    bool clipping_ = true;
    Point offset_;
};

} // namespace tavimo::engine::ui
