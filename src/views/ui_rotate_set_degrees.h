#pragma once

#include <array>

#include "engine/component.h"

namespace MERAK::LQ::views {

// A busy indicator's motion: every `rotSpeed` seconds the widget on its object turns by
// `rotateDegStep` (x, y and z in degrees; only z turns a flat widget, counter-clockwise for positive
// values as angles are usually counted, so a ring of fading dots steps clockwise with a negative z).
// It steps only while shown, so a hidden indicator costs nothing.
class UIRotateSetDegrees : public tavimo::engine::Component {
public:
    std::array<float, 3> rotateDegStep{0, 0, 30};
    float rotSpeed = 0.1f;

protected:
    void OnFrame() override;

private:
    float elapsed_ = 0;
};

} // namespace MERAK::LQ::views
