/*
 * Steps a global variable through a list of names on a timer. The list and the position are held
 * by reference, so both must outlive the component, and the list must not be empty because its
 * size is a divisor.
 */
#include "views/background_switching.h"

#include "engine/frame_loop.h"
#include "model/globals.h"

namespace MERAK::LQ::views {

BackgroundSwitching::BackgroundSwitching(std::string variable, const std::vector<std::string>& names,
                                         std::size_t& position, float hold)
    : holdTime(hold), variable_(std::move(variable)), names_(names), position_(position) {}

void BackgroundSwitching::OnStart() {
    Publish();
}

void BackgroundSwitching::Publish() {
    Common::Model::Globals::Instance().Set(variable_, names_[position_ % names_.size()]);
}

void BackgroundSwitching::OnFrame() {
    auto* loop = tavimo::engine::FrameLoop::Active();
    held_ += loop == nullptr ? 0.0f : static_cast<float>(loop->DeltaTime());
    if (held_ < holdTime) return;
    // Time beyond holdTime is dropped, and a long frame still moves only one name on.
    held_ = 0;
    position_ = (position_ + 1) % names_.size();
    Publish();
}

} // namespace MERAK::LQ::views
