/*
 * Runs a Motion over time: Play rewinds the clock and shows the start at once, and OnFrame adds
 * the frame's time and turns it into a progress value.
 */
#include "engine/ui/tween.h"

#include <cmath>

#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

void Tween::OnEnable() {
    if (playOnEnable) Play();
}

void Tween::Play() {
    time_ = 0;
    playing_ = true;
    if (Widget* widget = WidgetOf(*Object())) motion.Apply(*widget, 0, ease);
}

void Tween::OnFrame() {
    if (!playing_) return;
    Widget* widget = WidgetOf(*Object());
    FrameLoop* loop = FrameLoop::Active();
    if (widget == nullptr || loop == nullptr) return;
    time_ += static_cast<float>(loop->DeltaTime());
    float local = time_ - delay;
    if (local < 0) return;
    // A duration of 0 jumps straight to the end instead of dividing by zero.
    float t = duration <= 0 ? 1 : local / duration;
    if (style == Style::Once) {
        motion.Apply(*widget, t, ease);
        if (t >= 1) {
            // Cleared before firing, so a handler that calls Play restarts the tween.
            playing_ = false;
            onFinished_.Fire();
        }
        return;
    }
    float cycle = t - std::floor(t);
    // Odd cycles run backwards: t = 1.25 gives 0.25, then 0.75.
    if (style == Style::PingPong && static_cast<long>(std::floor(t)) % 2 == 1) cycle = 1 - cycle;
    motion.Apply(*widget, cycle, ease);
}

} // namespace tavimo::engine::ui
