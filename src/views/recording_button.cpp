/*
 * Turns a held button into start and stop calls on the lesson, pulses a widget's size, and fits a
 * widget to a label's text. The three components work independently, each polling once per frame.
 * The button acts only when its state differs from the previous frame, and the animation derives
 * every size from one measurement taken on its first frame after being enabled.
 */
#include "views/recording_button.h"

#include <cmath>

#include "app/hooks.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene/object_path.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/widget.h"

namespace MERAK::LQ::views {
namespace {

// A missing hook is logged as a warning and the frame goes on; any other exception passes through
// to the caller.
template <class HookType> void Run(const HookType& step) {
    try {
        step();
    } catch (const HookMissing& missing) {
        tavimo::engine::LogWarning(std::string("RecordingButton: ") + missing.what());
    }
}

} // namespace

void RecordingButton::OnFrame() {
    auto button = Object()->GetComponent<tavimo::engine::ui::Button>();
    // A missing button counts as released, so losing it during a press also stops the recording.
    const bool pressed = button && button->Pressed();
    if (pressed && !wasPressed_) Run(Hooks::Lesson::StartRecording);
    if (!pressed && wasPressed_) Run(Hooks::Lesson::StopRecording);
    wasPressed_ = pressed;
}

void RecordingButton::OnDisable() {
    // A screen that goes away mid-press must not leave the microphone recording.
    if (wasPressed_) Run(Hooks::Lesson::StopRecording);
    wasPressed_ = false;
}

// For side 100 the result runs from 150 - 50 = 100 to 150 + 50 = 200. An odd side loses its half
// to truncation: 101 starts at 151 - 50.5, which becomes 100.
int RecordingAnimation::PulsedSide(int side, float p, float speed) {
    return static_cast<int>(static_cast<float>(side + side / 2) -
                            std::cos(p * speed) * static_cast<float>(side) * 0.5f);
}

void RecordingAnimation::OnEnable() {
    elapsed_ = 0;
    // Makes the next frame measure the widget again, so a size set while disabled becomes the new
    // base.
    sized_ = false;
}

void RecordingAnimation::OnFrame() {
    tavimo::engine::ui::Widget* widget = tavimo::engine::ui::WidgetOf(*Object());
    if (!widget) return;
    if (!sized_) {
        width_ = static_cast<int>(widget->Width());
        height_ = static_cast<int>(widget->Height());
        sized_ = true;
    }
    widget->SetSize(static_cast<float>(PulsedSide(width_, elapsed_, speed)),
                    static_cast<float>(PulsedSide(height_, elapsed_, speed)));
    // Without an active frame loop the time stands still and the size holds.
    if (tavimo::engine::FrameLoop* loop = tavimo::engine::FrameLoop::Active()) {
        elapsed_ += static_cast<float>(loop->DeltaTime());
    }
}

void RecordingAnimation::OnDisable() {
    tavimo::engine::ui::Widget* widget = Object() ? tavimo::engine::ui::WidgetOf(*Object()) : nullptr;
    // Before the first frame nothing has been measured, and restoring would set a stale size or 0
    // x 0.
    if (widget && sized_) widget->SetSize(static_cast<float>(width_), static_cast<float>(height_));
}

void TextBounds::OnLateFrame() {
    tavimo::engine::GameObject* source =
        label.empty() ? Object() : tavimo::engine::ResolveObjectPath(*Object(), label);
    auto text = source ? source->GetComponent<tavimo::engine::ui::Label>() : nullptr;
    tavimo::engine::ui::Widget* widget = tavimo::engine::ui::WidgetOf(*Object());
    // With either part missing, the widget keeps its present size.
    if (!text || !widget) return;
    const tavimo::engine::ui::Rect box = text->TextBounds();
    widget->SetSize(std::round(box.width), std::round(box.height));
}

} // namespace MERAK::LQ::views
