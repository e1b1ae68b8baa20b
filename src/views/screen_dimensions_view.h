#pragma once

#include "engine/component.h"

namespace MERAK::Common::Views {

// Reports screen-size changes: "SCREEN_DIMENSIONS_CHANGED" in the frame the size changes, and
// "SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED" exactly one frame later.
class ScreenDimensionsView : public tavimo::engine::Component {
public:
    int _width = 0;
    int _height = 0;
    bool _changedLastFrame = false;

protected:
    void OnStart() override;
    void OnFrame() override;
};

} // namespace MERAK::Common::Views
