/*
 * Turns tutorial states into scrolling of the page. The listener on the state variable records a
 * start, a goal and a flag, and the frame step does the moving from those fields. A state that
 * starts a scroll while another is under way replaces it, starting from wherever the page is then,
 * and the replaced scroll dispatches nothing.
 */
#include "views/stats_tutorial_view.h"

#include <algorithm>

#include "app/events.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/ui/scroll_view.h"
#include "model/dispatcher.h"
#include "model/vars.h"

namespace MERAK::LQ::views {

using Common::Model::Globals;
using tavimo::engine::ui::ScrollView;

void StatsTutorialView::OnBound() {
    dataProvider->AddListener<std::string>(
        Common::Model::Vars::Tutorial::STATS_STATE,
        Globals::OnChangeOf<std::string>::Bind(Self<StatsTutorialView>(), &StatsTutorialView::OnState), true);
}

ScrollView* StatsTutorialView::Scroll() const {
    return Object()->GetComponent<ScrollView>().get();
}

void StatsTutorialView::OnState(const std::string& state) {
    if (state == "PROGRESS") {
        tweening = false;
        if (ScrollView* scroll = Scroll()) scroll->ResetPosition();
    } else if (state == "TWEEN_TO_VOICE_PRINT") {
        TweenTo(voicePrintPosition);
    } else if (state == "TWEEN_TO_TIPS") {
        TweenTo(tipsPosition);
    } else if (state == "NONE") {
        tweening = false;
    }
}

void StatsTutorialView::TweenTo(float position) {
    ScrollView* scroll = Scroll();
    startingPosition = scroll == nullptr ? 0 : scroll->Offset();
    targetPosition = position;
    currentPosition = 0;
    tweening = true;
}

void StatsTutorialView::OnFrame() {
    auto* loop = tavimo::engine::FrameLoop::Active();
    if (!tweening || loop == nullptr) return;
    // At the default speed of 2, a frame of 0.1 s adds 0.2, so a scroll takes about half a second
    // whatever its distance. The clamp makes the last step land exactly on the target.
    currentPosition = std::min(1.0f, currentPosition + tweenSpeed * static_cast<float>(loop->DeltaTime()));
    if (ScrollView* scroll = Scroll())
        scroll->ScrollTo(startingPosition + (targetPosition - startingPosition) * currentPosition);
    if (currentPosition < 1) return;
    // Cleared before the dispatch, so that a new scroll started in answer to the event is not
    // switched off here.
    tweening = false;
    Common::Model::Dispatcher::Instance().Dispatch(Events::Tutorial::STATS_TWEEN_COMPLETE);
}

} // namespace MERAK::LQ::views
