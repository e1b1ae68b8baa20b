#pragma once

#include <string>

#include "views/data_listener.h"

namespace tavimo::engine::ui {
class ScrollView;
}

namespace MERAK::LQ::views {

// Carries the statistics page through the guided tour by "runtime.tutorial.stats_state": back to the
// top on PROGRESS, a scroll to `voicePrintPosition` on TWEEN_TO_VOICE_PRINT and to `tipsPosition` on
// TWEEN_TO_TIPS, each at `tweenSpeed` of the way per second, dispatching "STATS_TWEEN_COMPLETE" when
// it arrives. Positions are layout units from the top of the page; a page too short for one stops at
// its end. It moves the scroll view on its own object, whose panel's clip offset is the page's
// position, so the page moves under a window that stays in place. NONE stops a scroll under way, so
// a page closed mid-tour does not carry on moving when it is opened again.
class StatsTutorialView : public Common::Views::DataView {
public:
    float voicePrintPosition = 174;
    float tipsPosition = 435;
    float tweenSpeed = 2;
    float startingPosition = 0;
    float targetPosition = 0;
    float currentPosition = 0; // 0 at the start of a scroll, 1 at its end
    bool tweening = false;

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnState(const std::string& state);
    void TweenTo(float position);
    tavimo::engine::ui::ScrollView* Scroll() const;
};

} // namespace MERAK::LQ::views
