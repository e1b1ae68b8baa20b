#pragma once

#include <string>
#include <vector>

#include "engine/ui/geometry.h"
#include "model/value.h"
#include "views/data_listener.h"
#include "views/label_utils.h"

namespace tavimo::engine {
class GameObject;
}
namespace tavimo::engine::ui {
class Label;
}

namespace MERAK::LQ::views {

// The base of the views that write mark-up into the label on their object (the prompt, the phoneme
// strip): they refresh at once while shown and on the first late frame after being shown again,
// hear the links tapped on their label, and put a box behind each marked word.
class LabelView : public Common::Views::DataView {
public:
    // Rebuilds the label from the bound data; skipped (and kept for later) while hidden.
    void Refresh();

protected:
    // Listens for taps on the label; derived views call it from OnBound after adding their listeners.
    void ListenToLinks();
    // A bound value changed.
    void Changed();
    // The view's own rebuilding, on its label, while shown.
    virtual void Rebuild(tavimo::engine::ui::Label& label) = 0;
    // A tapped link's value (the leading empty link is "-1").
    virtual void OnLink(const std::string& value) = 0;

    // Replaces `boxes` with one box built from the scene `templateName` behind each placed word.
    void PlaceBoxes(tavimo::engine::ui::Label& label, const std::string& templateName,
                    const std::vector<LabelUtils::Indices>& words,
                    std::vector<tavimo::engine::GameObject*>& boxes);

    static Common::Model::Colour ToColour(const tavimo::engine::ui::Color& colour) {
        return {colour.r, colour.g, colour.b, colour.a};
    }

    void OnEnable() override;
    void OnLateFrame() override;
    void OnDestroy() override;

private:
    bool pending_ = true;
    int linkHandle_ = 0;
};

} // namespace MERAK::LQ::views
