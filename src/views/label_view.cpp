/*
 * Rebuilds a label's marked-up text when bound data changes, passes taps on its links to the
 * derived view, and lays boxes behind chosen words. Rebuilds go through Refresh, and pending_
 * carries one that could not run yet over to OnLateFrame, which tries again while the flag is set.
 */
#include "views/label_view.h"

#include "engine/game_object.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/label.h"
#include "views/ui_label_x.h"

namespace MERAK::LQ::views {

using tavimo::engine::GameObject;
using tavimo::engine::ui::Label;

void LabelView::ListenToLinks() {
    pending_ = true;
    auto label = Object()->GetComponent<Label>();
    if (!label) return;
    // The handler holds a weak pointer, so the subscription does not keep the view alive.
    linkHandle_ = label->OnLinkTapped().Add(
        [weak = std::weak_ptr<LabelView>(Self<LabelView>())](const std::string& value) {
            if (auto view = weak.lock()) view->OnLink(value);
        });
}

void LabelView::OnDestroy() {
    if (auto label = Object() ? Object()->GetComponent<Label>() : nullptr)
        label->OnLinkTapped().Remove(linkHandle_);
}

void LabelView::OnEnable() {
    pending_ = true;
}

void LabelView::OnLateFrame() {
    if (pending_) Refresh();
}

void LabelView::Changed() {
    if (IsActiveAndEnabled()) {
        Refresh();
    } else {
        pending_ = true;
    }
}

void LabelView::Refresh() {
    if (!IsActiveAndEnabled() || !dataProvider) {
        pending_ = true;
        return;
    }
    // Cleared before Rebuild, so a mark set while Rebuild runs survives to the next late frame.
    pending_ = false;
    if (auto label = Object()->GetComponent<Label>()) Rebuild(*label);
}

void LabelView::PlaceBoxes(Label& label, const std::string& templateName,
                           const std::vector<LabelUtils::Indices>& words, std::vector<GameObject*>& boxes) {
    for (GameObject* box : boxes)
        box->Destroy();
    boxes.clear();
    if (templateName.empty()) return;
    for (const LabelUtils::Indices& word : words) {
        // A word with a negative first index gets no box, so `boxes` can be shorter than `words`
        // and their indices need not match.
        if (word.first < 0) continue;
        GameObject& box = tavimo::engine::SceneBuilder().BuildFile(*Object(), templateName);
        if (tavimo::engine::ui::Widget* widget = tavimo::engine::ui::WidgetOf(box)) {
            widget->SetLocalRect(UILabelX::GetCharacterBoundsBetweenIndices(label, word.first, word.last));
        }
        boxes.push_back(&box);
    }
}

} // namespace MERAK::LQ::views
