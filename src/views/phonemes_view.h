#pragma once

#include <string>
#include <vector>

#include "engine/ui/geometry.h"
#include "views/label_utils.h"
#include "views/label_view.h"

namespace tavimo::engine {
class GameObject;
}
namespace tavimo::engine::ui {
class Label;
}

namespace MERAK::LQ::views {

// The phonemes of the focused word in IPA on the label of its object, each between backslashes and
// coloured from `incorrect` to `correct` by its score, a box behind each; tapping one plays its sound.
//
// Tokens: "this.data.phonemes" when it holds any, else the primary pronunciation of the first word of
// "this.data.text". Scores: "this.results.phoneme_scores".
class Phonemes : public LabelView {
public:
    tavimo::engine::ui::Color textColor{3 / 255.0f, 79 / 255.0f, 115 / 255.0f, 1};
    tavimo::engine::ui::Color correct{0, 1, 0, 1};
    tavimo::engine::ui::Color incorrect{1, 0, 0, 1};
    std::string wordBox;

    const LabelUtils::Markup& Markup() const { return markup_; }
    // The ARPAbet tokens shown, in order.
    const std::vector<std::string>& Tokens() const { return tokens_; }

protected:
    void OnBound() override;
    void Rebuild(tavimo::engine::ui::Label& label) override;
    void OnLink(const std::string& value) override;

private:
    std::vector<std::string> ReadTokens();

    LabelUtils::Markup markup_;
    std::vector<std::string> tokens_;
    std::vector<tavimo::engine::GameObject*> boxes_;
};

} // namespace MERAK::LQ::views
