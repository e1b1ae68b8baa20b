/*
 * Lets text preparation try texts on a real label and read back where its lines broke.
 */
#include "services/label_line_probe.h"

#include "engine/ui/label.h"

namespace MERAK::LQ {

void LabelLineProbe::SetText(const std::string& text) {
    label_.SetText(text);
}

std::string LabelLineProbe::LaidOutText() const {
    return label_.ProcessedText();
}

std::string PrepareLabelText(const std::string& text, tavimo::engine::ui::Label* label,
                             int maxCharactersInLine) {
    // Measuring can leave a trial text in the label, so the caller still has to set the returned
    // one.
    if (label == nullptr) return LocalizationText::HandleText(text, nullptr, maxCharactersInLine);
    LabelLineProbe probe(*label);
    return LocalizationText::HandleText(text, &probe, maxCharactersInLine);
}

} // namespace MERAK::LQ
