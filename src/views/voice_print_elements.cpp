/*
 * Lights up two groups of scene elements from the progress of a voice print, and enables the
 * widget that draws them only while a display is registered. Elements add themselves to a static
 * list as they start and raise a flag; a bound view, on a new snapshot or its next frame, sorts
 * that list by distance, gives the elements progress windows and sends them values, which they
 * turn into sprite colour and glow. The lists are static, so elements can register before a view
 * is bound.
 */
#include "views/voice_print_elements.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/sprite.h"
#include "engine/ui/widget.h"
#include "views/scene_template.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::ui::Color;
using tavimo::engine::ui::Point;
using tavimo::engine::ui::Sprite;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kCyan{0, 1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

std::set<const tavimo::engine::Component*>& Displays() {
    static std::set<const tavimo::engine::Component*> displays;
    return displays;
}

// Raised by AddPrint and cleared by the first view whose frame sees it, so several spheres joining
// between two frames cost one Update.
bool& SpheresChanged() {
    static bool changed = false;
    return changed;
}

bool& BillboardsChanged() {
    static bool changed = false;
    return changed;
}

// The element's centre in root layout units.
Point CentreOf(const tavimo::engine::Component& element) {
    auto* widget = tavimo::engine::ui::WidgetOf(*element.Object());
    return widget == nullptr ? Point{} : widget->WorldRect().Centre();
}

// `center` is in the view's own coordinates.
Point WorldCentre(const tavimo::engine::Component& view, Point center) {
    auto* widget = tavimo::engine::ui::WidgetOf(*view.Object());
    return widget == nullptr ? center
                             : Point{widget->ToWorld({center.x, center.y, 0, 0}).x,
                                     widget->ToWorld({center.x, center.y, 0, 0}).y};
}

// Sorts by distance, farthest first, and gives element i of N its window.
template <typename Params, typename Window>
void Windows(std::vector<Params>& prints, const tavimo::engine::Component& view, Point center,
             Window window) {
    Point c = WorldCentre(view, center);
    for (Params& p : prints) {
        if (auto element = p.sphere.lock()) {
            Point at = CentreOf(*element);
            p.dist = std::hypot(at.x - c.x, at.y - c.y);
        }
    }
    // An ascending sort turned round puts the farthest at index 0. Dividing the index by N then
    // gives four elements 0, 0.25, 0.5 and 0.75, so the result stays below 1.
    std::stable_sort(prints.begin(), prints.end(),
                     [](const Params& a, const Params& b) { return a.dist < b.dist; });
    std::reverse(prints.begin(), prints.end());
    for (std::size_t i = 0; i < prints.size(); ++i)
        window(prints[i], static_cast<float>(i) / prints.size());
}

// Rises linearly from 0 at `lower` to 1 at `upper`: 0.5 in the window 0.28 to 0.72 gives 0.22 /
// 0.44 = 0.5. An empty window would divide by zero, so it becomes a step at `upper`.
float ValueIn(float x, float lower, float upper) {
    return upper <= lower ? (x >= upper ? 1.0f : 0.0f)
                          : std::clamp((x - lower) / (upper - lower), 0.0f, 1.0f);
}

} // namespace

void VoiceSphere::OnStart() {
    VoiceSpheresView::AddPrint(std::static_pointer_cast<VoiceSphere>(shared_from_this()));
    Apply();
}

void VoiceSphere::SetValue(float v) {
    value_ = v;
    Apply();
}

// Expects a value from 0 to 1, as nothing is clamped here. At 0.5 the emission is about half way
// from grey to cyan and the halo's alpha is 0.25; at 1 the last stage gives 0.334 / 0.334 = 1,
// hence a halo alpha of 1.
void VoiceSphere::Apply() {
    if (value_ < 0.333f) {
        surface_ = kWhite.Lerp(kCyan, value_ / 0.333f);
        emission_ = kGrey;
        glowAlpha_ = 0;
    } else if (value_ < 0.666f) {
        surface_ = kCyan;
        emission_ = kGrey.Lerp(kCyan, (value_ - 0.333f) / 0.333f);
        glowAlpha_ = 0;
    } else {
        surface_ = kCyan;
        emission_ = kCyan;
        glowAlpha_ = (value_ - 0.666f) / 0.334f;
    }
    if (auto sprite = Object()->GetComponent<Sprite>()) {
        sprite->SetColor(surface_);
        sprite->SetGlow(1.2f + glowAlpha_, emission_.WithAlpha(0.25f + 0.75f * glowAlpha_));
    }
}

void VoiceBillboard::OnStart() {
    VoiceBillboardsView::AddPrint(std::static_pointer_cast<VoiceBillboard>(shared_from_this()));
    Apply();
}

void VoiceBillboard::SetValue(float v) {
    // Changes too small to see are not applied.
    if (std::abs(v - value_) < 1e-4f) return;
    // The comparison is with the last applied value, so slow drift is not lost: of two steps of
    // 0.00006 the first is skipped and the second, now 0.00012 away, is applied.
    value_ = v;
    Apply();
}

void VoiceBillboard::Apply() {
    if (value_ < 0.333f) {
        minAlpha_ = 0.5f;
        maxAlpha_ = 1;
    } else if (value_ < 0.666f) {
        minAlpha_ = 0.5f * (1 - (value_ - 0.333f) / 0.333f);
        maxAlpha_ = 1;
    } else {
        minAlpha_ = 0;
        maxAlpha_ = 1 + (value_ - 0.666f) / 0.334f;
    }
    if (auto sprite = Object()->GetComponent<Sprite>()) {
        Color colour = kWhite.Lerp(kCyan, value_);
        // `maxAlpha_` runs up to 2, so it is capped for the disc and its excess over 1 feeds the
        // halo. Value 0 gives a disc alpha of (0.5 + 1) / 2 = 0.75 and no halo; value 1 gives 0.5
        // for both.
        sprite->SetColor(colour.WithAlpha((minAlpha_ + std::min(1.0f, maxAlpha_)) / 2));
        sprite->SetGlow(maxAlpha_, colour.WithAlpha(0.5f * (maxAlpha_ - 1)));
    }
}

std::vector<VoiceSpheresView::SphereParams>& VoiceSpheresView::prints() {
    static std::vector<SphereParams> list;
    return list;
}

// The list holds weak pointers, so registering does not keep a sphere alive, and users must lock
// the entry first.
void VoiceSpheresView::AddPrint(const std::shared_ptr<VoiceSphere>& sphere) {
    prints().push_back({sphere, 0, 1, 0});
    SpheresChanged() = true;
}

void VoiceSpheresView::OnBound() {
    dataProvider->AddListener<std::shared_ptr<VoicePrintData>>(
        "runtime.progress.voice_print",
        Globals::OnChangeOf<std::shared_ptr<VoicePrintData>>::Bind(Self<VoiceSpheresView>(),
                                                                   &VoiceSpheresView::OnVoicePrint),
        true);
}

void VoiceSpheresView::OnVoicePrint(const std::shared_ptr<VoicePrintData>& snapshot) {
    last_ = snapshot;
    Update();
}

void VoiceSpheresView::OnFrame() {
    if (!SpheresChanged()) return;
    SpheresChanged() = false;
    Update();
}

void VoiceSpheresView::Update() {
    auto& list = prints();
    // Starts are squeezed below 0.56 so that a window 0.44 wide still ends by progress 1: half way
    // down the list it is 0.28 to 0.72.
    Windows(list, *this, center, [](SphereParams& p, float at) {
        p.lower = at * 0.56f;
        p.upper = p.lower + 0.44f;
    });
    if (!last_) return;
    float progress = last_->progress();
    // Spheres past the phoneme count, the ones nearest the centre, keep the value they have.
    std::size_t shown = std::min(list.size(), last_->phonemes.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (auto sphere = list[i].sphere.lock())
            sphere->SetValue(ValueIn(progress, list[i].lower, list[i].upper));
    }
}

std::vector<VoiceBillboardsView::SphereParams>& VoiceBillboardsView::prints() {
    static std::vector<SphereParams> list;
    return list;
}

void VoiceBillboardsView::AddPrint(const std::shared_ptr<VoiceBillboard>& billboard) {
    prints().push_back({billboard, 0, 1, 0});
    BillboardsChanged() = true;
}

void VoiceBillboardsView::OnBound() {
    dataProvider->AddListener<std::shared_ptr<VoicePrintData>>(
        "runtime.progress.voice_print",
        Globals::OnChangeOf<std::shared_ptr<VoicePrintData>>::Bind(Self<VoiceBillboardsView>(),
                                                                   &VoiceBillboardsView::OnVoicePrint),
        true);
}

void VoiceBillboardsView::OnVoicePrint(const std::shared_ptr<VoicePrintData>& snapshot) {
    last_ = snapshot;
    Update();
}

void VoiceBillboardsView::OnFrame() {
    if (!BillboardsChanged()) return;
    BillboardsChanged() = false;
    Update();
}

void VoiceBillboardsView::Update() {
    auto& list = prints();
    float range = _range;
    Windows(list, *this, _center, [range](SphereParams& p, float at) {
        p.lower = std::max(0.0f, at - range);
        p.upper = std::min(1.0f, at + range);
    });
    // No snapshot counts as progress 0 here, whereas the spheres are left as they are. Squaring
    // holds the group back early on: progress 0.5 becomes 0.25, half way through a window of 0.05
    // to 0.45.
    float progress = last_ ? last_->progress() : 0;
    for (SphereParams& p : list) {
        if (auto billboard = p.sphere.lock())
            billboard->SetValue(ValueIn(progress * progress, p.lower, p.upper));
    }
}

void VoicePrintCamera::AddListener(const tavimo::engine::Component* display) {
    Displays().insert(display);
}

void VoicePrintCamera::RemoveListener(const tavimo::engine::Component* display) {
    Displays().erase(display);
}

bool VoicePrintCamera::CameraEnabled() const {
    auto* widget = tavimo::engine::ui::WidgetOf(*Object());
    return widget != nullptr && widget->Enabled();
}

// Runs on start and on every frame, so a display that comes or goes takes effect at the next call.
// The set is used only for whether it is empty, and adding a display twice counts once.
void VoicePrintCamera::Sync() {
    if (auto* widget = tavimo::engine::ui::WidgetOf(*Object())) widget->SetEnabled(!Displays().empty());
}

void VoiceSphereLocation::OnStart() {
    views::Instantiate(*Object(), element, "element");
    // Transparent rather than disabled: a disabled widget hides what lies below it.
    if (auto marker = Object()->GetComponent<Sprite>()) marker->SetColor(marker->GetColor().WithAlpha(0));
}

} // namespace MERAK::LQ
