#pragma once

#include <string>

#include "engine/component.h"

namespace MERAK::LQ::views {

// Press and hold to record: polls the button on its object every frame; entering the pressed state
// starts a recording in the lesson, leaving it (the finger lifted anywhere) stops it.
class RecordingButton : public tavimo::engine::Component {
protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    bool wasPressed_ = false;
};

// The pulsing record indicator: from its widget's size W x H when enabled and the seconds p since
// then, each frame the size is W + W/2 - cos(p * speed) * W * 0.5 (likewise for H), truncated; it
// pulses between the starting size and twice it. Disabling restores the starting size.
class RecordingAnimation : public tavimo::engine::Component {
public:
    float speed = 1.0f;

    // One side at time p: `side` + side/2 (integer halving) - cos(p * speed) * side * 0.5, truncated.
    static int PulsedSide(int side, float p, float speed);

protected:
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    int width_ = 0;
    int height_ = 0;
    float elapsed_ = 0;
    bool sized_ = false;
};

// Sizes the widget on its object, every frame after layout, to the box around the text of the label
// at `label` (an object path; the own object when empty), rounded.
class TextBounds : public tavimo::engine::Component {
public:
    std::string label;

protected:
    void OnLateFrame() override;
};

} // namespace MERAK::LQ::views
