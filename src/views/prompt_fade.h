#pragma once

#include <optional>
#include <string>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// The timed visibility of a phrase that the intro or the assessment presents: by the stage of the
// presentation the widget on its object (with everything below it: the Prompt view's text and word
// boxes on the same object) is made transparent or opaque and eased towards the target opacity
// `alpha`, every frame by linear interpolation with the factor `alphaFade` x frame time.
class PromptFade : public Common::Views::DataView {
public:
    float alpha = 1;
    float alphaFade = 8;

    // What a stage does to the opacity: the opacity it sets at once and the target it sets; none
    // leaves either as it is.
    struct Step {
        std::optional<float> now;
        std::optional<float> target;
    };
    virtual Step ForStage(const std::string& stage) const = 0;

protected:
    explicit PromptFade(const char* stageKey) : stageKey_(stageKey) {}
    void OnBound() override;
    void OnFrame() override;

private:
    void OnStage(const std::string& stage);

    const char* stageKey_;
};

// The intro's phrase ("runtime.intro.stage"): it fades in as it is introduced, is opaque while it is
// presented and fades out as the intro moves on; it stays while the learner records.
class IntroPrompt : public PromptFade {
public:
    IntroPrompt();
    Step ForStage(const std::string& stage) const override;
};

// The assessment's phrase ("runtime.ei.stage"): it fades in, is opaque while it is presented, fades
// out while the learner waits and is gone when recording becomes possible, so the learner repeats it
// from memory.
class ElicitedImitationPrompt : public PromptFade {
public:
    ElicitedImitationPrompt();
    Step ForStage(const std::string& stage) const override;
};

} // namespace MERAK::LQ::views
