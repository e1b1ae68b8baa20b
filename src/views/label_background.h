#pragma once

#include "engine/component.h"
#include "engine/ui/geometry.h"

namespace MERAK::LQ::views {

// The box behind one word of a prompt: lit while the model audio speaks the word
// ("runtime.audio.time" between `start` and `end`), ramping in and out over `ramp` seconds. Its
// colour goes to the widget on its object and every widget below it.
class LabelBackground : public tavimo::engine::Component {
public:
    tavimo::engine::ui::Color lowlight{1, 1, 1, 0};
    tavimo::engine::ui::Color hightlight{1, 1, 1, 1};
    tavimo::engine::ui::Color special_lowlight{1, 1, 1, 0};
    tavimo::engine::ui::Color special_hightlight{1, 1, 1, 1};
    float start = -100;
    float end = -100;
    bool special = false;
    float ramp = 0.2f;

    // The colour at playback time t.
    tavimo::engine::ui::Color ColourAt(float t) const;

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void OnTime(const float& t);
};

} // namespace MERAK::LQ::views
