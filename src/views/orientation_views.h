#pragma once

#include <string>

#include "engine/component.h"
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

} // namespace MERAK::LQ::views
