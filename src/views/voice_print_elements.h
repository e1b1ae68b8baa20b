#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "accents/voice_print_data.h"
#include "engine/component.h"
#include "engine/ui/geometry.h"
#include "views/data_listener.h"

namespace MERAK::LQ {

// One element of the sphere group: a disc whose value v (0..1) lights it in three stages. Below
// 0.333 its surface goes from white to cyan and its emission is grey; up to 0.666 the emission goes
// from grey to cyan; from there the glow's alpha rises from 0 to 1. Drawn flat: the surface is the
// disc's colour, the emission and glow its halo.
class VoiceSphere : public tavimo::engine::Component {
public:
    float value() const { return value_; }
    void SetValue(float v);
    tavimo::engine::ui::Color surface() const { return surface_; }
    tavimo::engine::ui::Color emission() const { return emission_; }
    float glowAlpha() const { return glowAlpha_; }

protected:
    void OnStart() override;

private:
    void Apply();
    float value_ = 0;
    tavimo::engine::ui::Color surface_{1, 1, 1, 1};
    tavimo::engine::ui::Color emission_{0.5f, 0.5f, 0.5f, 1};
    float glowAlpha_ = 0;
};

// One element of the billboard group: colour from white to cyan by value, and the two alphas
// "_MinAlpha" and "_MaxAlpha" of its stage; drawn flat as the disc's alpha and halo.
class VoiceBillboard : public tavimo::engine::Component {
public:
    float value() const { return value_; }
    void SetValue(float v);
    float minAlpha() const { return minAlpha_; }
    float maxAlpha() const { return maxAlpha_; }

protected:
    void OnStart() override;

private:
    void Apply();
    float value_ = 0;
    float minAlpha_ = 0.5f;
    float maxAlpha_ = 1;
};

// The sphere and billboard views: each element registers when it starts; on every voice-print
// snapshot (and the first frame after an element joins) the elements, farthest from `center`
// first, get progress windows, and each its value from the snapshot's progress (spheres: p,
// billboards: p squared), so the outer elements light up first.
class VoiceSpheresView : public Common::Views::DataView {
public:
    struct SphereParams {
        std::weak_ptr<VoiceSphere> sphere;
        float lower = 0;
        float upper = 1;
        float dist = 0;
    };
    static void AddPrint(const std::shared_ptr<VoiceSphere>& sphere);
    static std::vector<SphereParams>& prints();

    tavimo::engine::ui::Point center;

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnVoicePrint(const std::shared_ptr<VoicePrintData>& snapshot);
    void Update();
    std::shared_ptr<VoicePrintData> last_;
};

class VoiceBillboardsView : public Common::Views::DataView {
public:
    struct SphereParams {
        std::weak_ptr<VoiceBillboard> sphere;
        float lower = 0;
        float upper = 1;
        float dist = 0;
    };
    static void AddPrint(const std::shared_ptr<VoiceBillboard>& billboard);
    static std::vector<SphereParams>& prints();

    float _range = 0.2f;
    tavimo::engine::ui::Point _center;

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnVoicePrint(const std::shared_ptr<VoicePrintData>& snapshot);
    void Update();
    std::shared_ptr<VoicePrintData> last_;
};

// Draws the element group on its object only while at least one display shows it: the camera on
// demand of the voice print.
class VoicePrintCamera : public tavimo::engine::Component {
public:
    static void AddListener(const tavimo::engine::Component* display);
    static void RemoveListener(const tavimo::engine::Component* display);
    bool CameraEnabled() const;

protected:
    void OnStart() override { Sync(); }
    void OnFrame() override { Sync(); }

private:
    void Sync();
};

// Registers with the voice-print camera while enabled: the widget that shows the group.
class VoicePrintDisplay : public tavimo::engine::Component {
protected:
    void OnEnable() override { VoicePrintCamera::AddListener(this); }
    void OnDisable() override { VoicePrintCamera::RemoveListener(this); }
};

// Places a copy of the scene `element` (a sphere or billboard) at its own point, then hides its own
// marker sprite.
class VoiceSphereLocation : public tavimo::engine::Component {
public:
    std::string element;

protected:
    void OnStart() override;
};

} // namespace MERAK::LQ
