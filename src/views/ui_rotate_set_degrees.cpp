#include "views/ui_rotate_set_degrees.h"

#include <cmath>

#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/ui/widget.h"

namespace MERAK::LQ::views {

void UIRotateSetDegrees::OnFrame() {
    auto* widget = tavimo::engine::ui::WidgetOf(*Object());
    auto* loop = tavimo::engine::FrameLoop::Active();
    if (widget == nullptr || loop == nullptr) return;
    elapsed_ += static_cast<float>(loop->DeltaTime());
    // A long frame (a pause, a slow start) turns by one step, not by every step it missed.
    if (elapsed_ < rotSpeed) return;
    elapsed_ = 0;
    float degrees = std::fmod(widget->Rotation() - rotateDegStep[2], 360.0f);
    widget->SetRotation(degrees < 0 ? degrees + 360 : degrees);
}

} // namespace MERAK::LQ::views
