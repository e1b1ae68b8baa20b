#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/component.h"
#include "model/value.h"

namespace MERAK::LQ {

// The hidden tap sequence on the account screen: while that screen shows, presses in the screen's
// corner zones are matched against `sequence`; the whole sequence dispatches "SHOW_QA_UNLOCK_INPUT".
// While enabled it watches every press of the pointer on the toolkit's screen root (the UiRoot of
// its object tree) and hands it to OnPointerPressed. Main thread only.
class QADebugMonitor : public tavimo::engine::Component {
public:
    // Zones: 0 bottom left, 1 top left, 2 top right, 3 bottom right.
    static constexpr std::array<int, 7> sequence = {1, 2, 0, 3, 1, 1, 2};

    // The corner zone's share of the screen width and height.
    float size = 0.3f;

    // The zone of a point in screen pixels (origin bottom left) on a screen of width w and height h,
    // or -1 outside the four corners.
    int GetZone(float x, float y, float w, float h) const;

    // A press of the primary pointer.
    void OnPointerPressed(float x, float y, float screenWidth, float screenHeight);

    bool canPop() const { return canPop_; }
    int current() const { return current_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnScreenChanged(const Common::Model::Value& screen);

    bool canPop_ = false;
    int current_ = 0;
    std::weak_ptr<tavimo::engine::Component> root_;
    int pressHandle_ = 0;
};

} // namespace MERAK::LQ
