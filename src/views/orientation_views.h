#pragma once

#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/ui/anchor.h"
#include "views/data_listener.h"

namespace MERAK::LQ::views {

// Publishes the screen's orientation and aspect when its size changes: "runtime.system.orientation"
// portrait (1) when width < height, else landscape-left (3); "runtime.system.aspect" = width / height.
class CameraOrientationSource : public tavimo::engine::Component {
public:
    static constexpr int kPortrait = 1;
    static constexpr int kLandscapeLeft = 3;

protected:
    void OnFrame() override;

private:
    int width_ = 0;
    int height_ = 0;
};

// Shows `landscape` and hides `portrait` in landscape-left, the reverse otherwise (object paths).
class OrientationSwitch : public Common::Views::DataView {
public:
    std::string portrait;
    std::string landscape;

protected:
    void OnBound() override;

private:
    void OnOrientation(const std::int32_t& orientation);
};

// Shows `Higher` at or above `Aspect`, `Lower` below it (object paths).
class AspectSwitch : public Common::Views::DataView {
public:
    float Aspect = 1;
    std::string Higher;
    std::string Lower;

protected:
    void OnBound() override;

private:
    void OnAspect(const float& aspect);
};

// Gives the widget on its object one of two anchor sets, `portrait` or `landscape`, by
// "runtime.system.orientation" (a set without any edge leaves the anchor as it is), and places it at
// once, on every change and whenever it is enabled. Warns when its object has no widget.
class OrientationWidgetSwitch : public Common::Views::DataView {
public:
    struct AnchorSet {
        std::optional<tavimo::engine::ui::Anchor::Edge> left, right, top, bottom;
        bool Any() const { return left || right || top || bottom; }
    };

    AnchorSet portrait;
    AnchorSet landscape;

protected:
    void OnBound() override;
    void OnEnable() override;

private:
    void OnOrientation(const std::int32_t& orientation);
    void Apply();

    std::int32_t orientation_ = 0;
};

// Fits the root of the screens to the window by "runtime.system.orientation": in portrait the
// layout is `portraitWidth` units wide (width fitting), otherwise `landscapeHeight` units high (height
// fitting). A portrait window relatively wider than portraitWidth x landscapeHeight fits by height
// too, so a phone-shaped design never loses height to a squat window (with the two sizes equal, as
// by default, that is exactly the landscape case). The anchors below are placed again on the next
// after-frame step.
class OrientationResetUI : public Common::Views::DataView {
public:
    float portraitWidth = 1125;
    float landscapeHeight = 1125;

protected:
    void OnBound() override;
    void OnAfterFrame() override;

private:
    void OnOrientation(const std::int32_t& orientation);
    void OnAspect(const float& aspect);
    void Reset();

    std::int32_t orientation_ = 0;
    float aspect_ = 0;
    bool relayout_ = false;
};

// Keeps the content of its widget within sensible proportions of the root by "runtime.system.aspect":
// above `MaxLandscapeAspect` the widget becomes a centred region MaxLandscapeAspect x root height wide
// and root height high; below `MinPortraitAspect` one root height x aspect wide and root height x
// aspect / MinPortraitAspect high; otherwise it fills its parent. A maximum below 1 turns every
// wider window into a centred column of that shape, with what is behind the widget filling the rest.
// The region follows the root's size before the layout of the frame in which the aspect changed.
class OrientationPanelSwitch : public Common::Views::DataView {
public:
    float MaxLandscapeAspect = 2;
    float MinPortraitAspect = 0.5f;

protected:
    void OnBound() override;
    void OnLateFrame() override;
    // Before the root lays out (its order is 1000).
    int FrameOrder() const override { return 900; }

private:
    void OnAspect(const float& aspect);

    float aspect_ = 0;
    bool dirty_ = false;
};

} // namespace MERAK::LQ::views
