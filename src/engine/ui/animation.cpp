/*
 * Plays one named clip at a time on its object's widget: Play applies the beginning, then OnFrame
 * advances the time and applies the motion until the length is reached.
 */
#include "engine/ui/animation.h"

#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

float Animation::ClipLength(const std::string& name) const {
    auto found = clips_.find(name);
    return found == clips_.end() ? 0 : found->second.length;
}

bool Animation::Play(const std::string& name) {
    auto found = clips_.find(name);
    if (found == clips_.end()) return false;
    playing_ = name;
    time_ = 0;
    if (Widget* widget = WidgetOf(*Object())) found->second.motion.Apply(*widget, 0, true);
    return true;
}

void Animation::Stop() {
    playing_.clear();
}

void Animation::OnFrame() {
    if (playing_.empty()) return;
    FrameLoop* loop = FrameLoop::Active();
    if (loop == nullptr) return;
    const Clip& clip = clips_.at(playing_);
    time_ += static_cast<float>(loop->DeltaTime());
    // Time 0.3 of length 1.2 gives 0.25; a clip without length goes straight to its end.
    float t = clip.length <= 0 ? 1 : time_ / clip.length;
    if (Widget* widget = WidgetOf(*Object())) clip.motion.Apply(*widget, t, true);
    // Checked after applying, so the end of the motion is shown too.
    if (t >= 1) playing_.clear();
}

} // namespace tavimo::engine::ui
