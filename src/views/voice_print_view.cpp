/*
 * Draws a voice print as rings of dots and animates the dots that change. Binding fixes the number
 * of dots, lays them out and then subscribes; a snapshot recolours dots at once but, after the
 * first one, only queues their size changes. The frame step plays that queue and lays the dots out
 * again when the widget's box differs from the remembered one. Sizes are set through one method
 * that keeps a dot on its stored centre.
 */
#include "views/voice_print_view.h"

#include <cmath>
#include <numbers>

#include "accents/voice_print.h"
#include "accents/voice_print_ring.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/ui/sprite.h"
#include "engine/ui/transform_x.h"
#include "engine/ui/widget.h"
#include "views/scene_template.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::ui::Color;
using tavimo::engine::ui::WidgetOf;

Color ToColor(const Common::Model::Colour& c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace

int VoicePrintView::DotSize(float coverage) const {
    return VoicePrintRing::DotSize(elementSize_, coverage, smallestSize);
}

void VoicePrintView::OnBound() {
    // The published snapshot when there is one (it is what the listener below gets at once), else
    // the store's.
    auto current = Globals::Instance().Get<std::shared_ptr<VoicePrintData>>("runtime.progress.voice_print");
    if (!current) current = VoicePrint::GetVoicePrint();
    // The count is settled here for good: without a snapshot there are no dots, and later phonemes
    // beyond it are ignored.
    int n = current ? static_cast<int>(current->phonemes.size()) : 0;
    for (int i = 0; i < n; ++i)
        prints_.push_back(&views::Instantiate(*Object(), dotTemplate, "dot" + std::to_string(i)));
    VoicePrintRing::Rings rings = VoicePrintRing::Layout(n);
    circleCapacities_ = rings.circleCapacities;
    circles_ = rings.circles;
    // Must come before the listener is added, because its immediate first call sizes dots from
    // `elementSize_` and `centres_`, which are filled here.
    LayOut();
    dataProvider->AddListener<std::shared_ptr<VoicePrintData>>(
        "runtime.progress.voice_print",
        Globals::OnChangeOf<std::shared_ptr<VoicePrintData>>::Bind(Self<VoicePrintView>(),
                                                                   &VoicePrintView::OnVoicePrint),
        true);
}

void VoicePrintView::LayOut() {
    auto* widget = WidgetOf(*Object());
    if (widget == nullptr) return;
    prevDimensions_ = widget->LocalRect();
    VoicePrintRing::Rings rings{circleCapacities_, circles_};
    elementSize_ = VoicePrintRing::ElementSize(rings, std::min(widget->Width(), widget->Height()));
    centres_.clear();
    double offset = 0;
    for (std::size_t ring = 0; ring < circles_.size(); ++ring) {
        // The lower bound of 1 avoids dividing by zero for an empty ring. Ring 0 has radius 0, so
        // it sits on the widget's centre.
        double step = 2 * std::numbers::pi / std::max(1, circles_[ring]);
        for (int k = 0; k < circles_[ring] && centres_.size() < prints_.size(); ++k) {
            double angle = offset + step * k;
            // The ring's y points up; the widget's points down.
            centres_.push_back({widget->Width() / 2 + float(ring * elementSize_ * std::cos(angle)),
                                widget->Height() / 2 - float(ring * elementSize_ * std::sin(angle))});
        }
        // The next ring starts half of this ring's step further round, which staggers the dots.
        // One dot in ring 0 starts ring 1 at pi; six dots there start ring 2 at pi + pi/6.
        offset += step / 2;
    }
    for (std::size_t i = 0; i < prints_.size(); ++i) {
        auto* dot = WidgetOf(*prints_[i]);
        if (dot == nullptr || i >= centres_.size()) continue;
        // From a clean place: no swell offset or turn left over from the previous layout.
        tavimo::engine::TransformX::Reset(*prints_[i]);
        // Passing the present width moves the dot to its new centre without resizing it.
        SetDotSize(static_cast<int>(i), dot->Width());
    }
}

void VoicePrintView::SetDotSize(int index, float size) {
    auto* dot = WidgetOf(*prints_[index]);
    if (dot == nullptr || index >= static_cast<int>(centres_.size())) return;
    tavimo::engine::ui::Point centre = centres_[index];
    dot->SetLocalRect({centre.x - size / 2, centre.y - size / 2, size, size});
}

void VoicePrintView::OnVoicePrint(const std::shared_ptr<VoicePrintData>& snapshot) {
    if (!snapshot) return;
    bool first = !prevVoice_;
    for (std::size_t i = 0; i < prints_.size() && i < snapshot->phonemes.size(); ++i) {
        const VoicePrintData::Phoneme& now = snapshot->phonemes[i];
        if (auto sprite = prints_[i]->GetComponent<tavimo::engine::ui::Sprite>()) {
            sprite->SetColor(ToColor(VoicePrintRing::DotColour(now.accuracy, now.coverage)));
        }
        int index = static_cast<int>(i);
        // There is nothing to animate from yet, so the first snapshot sets sizes directly.
        if (first) {
            SetDotSize(index, static_cast<float>(DotSize(now.coverage)));
            continue;
        }
        // A phoneme that the previous snapshot lacked is compared with itself, so it starts no
        // animation.
        VoicePrintData::Phoneme before = i < prevVoice_->phonemes.size() ? prevVoice_->phonemes[i] : now;
        if (before.coverage == now.coverage && before.accuracy == now.accuracy) continue;
        float start = std::uniform_real_distribution<float>(0.05f, 0.55f)(random_);
        // Replaces an animation still running for this dot and restarts its clock at 0. With the
        // start drawn from 0.05 to 0.55, the dot settles within about 0.85 seconds.
        phonemeUpdates_[index] = {index, 0, start, start + 0.3f, before.coverage, now.coverage};
    }
    prevVoice_ = snapshot;
}

void VoicePrintView::OnFrame() {
    if (auto* widget = WidgetOf(*Object()); widget != nullptr && !(widget->LocalRect() == prevDimensions_))
        LayOut();
    auto* loop = tavimo::engine::FrameLoop::Active();
    float dt = loop == nullptr ? 0 : static_cast<float>(loop->DeltaTime());
    for (auto it = phonemeUpdates_.begin(); it != phonemeUpdates_.end();) {
        PhonemeUpdate& update = it->second;
        update.position += dt;
        // The last step uses the target coverage itself, since a frame rarely lands exactly on
        // `stop`.
        if (update.position > update.stop) {
            SetDotSize(update.index, static_cast<float>(DotSize(update.coverageHigh)));
            it = phonemeUpdates_.erase(it);
            continue;
        }
        if (update.position >= update.start) {
            float t = (update.position - update.start) / (update.stop - update.start);
            // A linear move plus a swell that is zero at both ends and twice the target in the
            // middle. From 0.2 to 0.6, t = 0.5 gives 0.4 + 2 × 0.6 = 1.6, and t = 1 gives 0.6.
            float coverage = update.coverageLow + t * (update.coverageHigh - update.coverageLow) +
                             (1 - std::cos(2 * std::numbers::pi_v<float> * t)) * update.coverageHigh;
            SetDotSize(update.index, static_cast<float>(DotSize(coverage)));
        }
        ++it;
    }
}

} // namespace MERAK::LQ
