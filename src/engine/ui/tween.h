#pragma once

#include "engine/component.h"
#include "engine/ui/motion.h"
#include "engine/ui/ui_event.h"

namespace tavimo::engine::ui {

// Plays one motion on the widget of its object over `duration` seconds of engine time, after
// `delay`, once, looping or back and forth. Starts playing when enabled unless told otherwise.
class Tween : public Component {
public:
    enum class Style { Once, Loop, PingPong };

    Motion motion;
    float duration = 0.3f;
    float delay = 0;
    Style style = Style::Once;
    bool ease = true;
    bool playOnEnable = true;

    // Restarts from the beginning.
    void Play();
    bool Playing() const { return playing_; }
    UiEvent<>& OnFinished() { return onFinished_; }

protected:
    void OnEnable() override;
    void OnFrame() override;

private:
    float time_ = 0;
    bool playing_ = false;
    UiEvent<> onFinished_;
};

} // namespace tavimo::engine::ui
