#pragma once

#include <map>
#include <memory>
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

// The prompt sentence on the label of its object: every word a link coloured by its rating (green
// right, yellow partly, red wrong), the words of the accent being taught underlined, a box behind
// each word that lights while the model audio speaks it, markers for noise, pauses, broken words,
// slow speech and accents, a widget sized to the text and one marking its end. Tapping a word
// focuses it in the lesson.
//
// Reads "this.data.text", "this.data.id", "this.results.recognizer" and "this.results.ratings"
// through its data provider. Templates are scene files built as children of the prompt's object;
// `textBounds` and `endMarker` are object paths from it.
class Prompt : public LabelView {
public:
    tavimo::engine::ui::Color textColor{3 / 255.0f, 79 / 255.0f, 115 / 255.0f, 1};
    tavimo::engine::ui::Color correctWord{0, 1, 0, 1};
    tavimo::engine::ui::Color incorrectWord{1, 0.92f, 0.016f, 1};
    tavimo::engine::ui::Color worsttWord{1, 0, 0, 1};
    std::string wordBox;
    std::string noiseMarker;
    std::string brokenMarker;
    std::string slowMarker;
    std::string accentMarker;
    std::string textBounds;
    std::string endMarker;
    // The font size the marker templates were designed at.
    float designFontSize = 40;

    // What the last refresh placed, for the screens' text tree and tests.
    const LabelUtils::Markup& Markup() const { return markup_; }
    const std::vector<tavimo::engine::GameObject*>& WordBoxes() const { return boxes_; }
    // The shown markers of one template, in placement order.
    std::vector<tavimo::engine::GameObject*> ShownMarkers(const std::string& templateName) const;

protected:
    void OnBound() override;
    void Rebuild(tavimo::engine::ui::Label& label) override;
    void OnLink(const std::string& value) override;

private:
    std::vector<float> Ratings();
    void PlaceWordBoxes(tavimo::engine::ui::Label& label);
    void PlaceMarkers(tavimo::engine::ui::Label& label);
    void Place(tavimo::engine::ui::Label& label, const std::string& templateName,
               const std::vector<LabelUtils::Point>& positions);
    void SizeTextBounds(tavimo::engine::ui::Label& label);
    void PlaceEndMarker(tavimo::engine::ui::Label& label);

    LabelUtils::Markup markup_;
    std::vector<tavimo::engine::GameObject*> boxes_;
    std::map<std::string, std::vector<tavimo::engine::GameObject*>> pools_;
    std::map<std::string, std::size_t> shown_;
};

} // namespace MERAK::LQ::views
