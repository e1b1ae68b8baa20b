/*
 * Moves a widget's opacity by the stage of a presentation. ForStage maps a stage name to a Step,
 * OnStage applies the immediate opacity and stores the target in `alpha`, and OnFrame eases the
 * widget towards it.
 */
#include "views/prompt_fade.h"

#include <algorithm>

#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/ui/widget.h"
#include "model/vars.h"

namespace MERAK::LQ::views {

using Common::Model::Globals;
using Common::Model::Vars;

void PromptFade::OnBound() {
    dataProvider->AddListener<std::string>(
        stageKey_, Globals::OnChangeOf<std::string>::Bind(Self<PromptFade>(), &PromptFade::OnStage), true);
}

void PromptFade::OnStage(const std::string& stage) {
    // An unlisted stage gives an empty Step, so a fade under way simply continues.
    const Step step = ForStage(stage);
    if (step.target) alpha = *step.target;
    if (!step.now) return;
    if (auto* widget = tavimo::engine::ui::WidgetOf(*Object())) widget->SetAlpha(*step.now);
}

void PromptFade::OnFrame() {
    auto* widget = tavimo::engine::ui::WidgetOf(*Object());
    auto* loop = tavimo::engine::FrameLoop::Active();
    if (widget == nullptr || loop == nullptr) return;
    // At 8 and a frame of 0.016 s, t is 0.128, so a fade from 0 to 1 goes to 0.128 and then about
    // 0.24. Frames of 0.125 s or longer land on the target; the clamp prevents overshooting.
    const float t = std::clamp(alphaFade * static_cast<float>(loop->DeltaTime()), 0.0f, 1.0f);
    widget->SetAlpha(widget->Alpha() + (alpha - widget->Alpha()) * t);
}

IntroPrompt::IntroPrompt() : PromptFade(Vars::Intro::STAGE) {}

PromptFade::Step IntroPrompt::ForStage(const std::string& stage) const {
    if (stage == "INTRO") return {0.0f, 1.0f};
    if (stage == "PRESENT") return {1.0f, 1.0f};
    if (stage == "PROGRESS") return {1.0f, 0.0f};
    return {};
}

ElicitedImitationPrompt::ElicitedImitationPrompt() : PromptFade(Vars::ElicitedImitation::STAGE) {}

PromptFade::Step ElicitedImitationPrompt::ForStage(const std::string& stage) const {
    if (stage == "INTRO") return {0.0f, 1.0f};
    if (stage == "PRESENT") return {1.0f, 1.0f};
    if (stage == "WAIT") return {1.0f, 0.0f};
    // The target is set too, or OnFrame could ease the phrase back in.
    if (stage == "RECORD_AVAILABLE") return {0.0f, 0.0f};
    return {};
}

} // namespace MERAK::LQ::views
