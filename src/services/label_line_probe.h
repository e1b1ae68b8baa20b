#pragma once

#include <string>

#include "services/localization_text.h"

namespace tavimo::engine::ui {
class Label;
}

namespace MERAK::LQ {

// A toolkit label as text preparation measures it.
class LabelLineProbe : public LineProbe {
public:
    explicit LabelLineProbe(tavimo::engine::ui::Label& label) : label_(label) {}

    void SetText(const std::string& text) override;
    std::string LaidOutText() const override;

private:
    tavimo::engine::ui::Label& label_;
};

// Prepares `text` for `label` (none: no label) with HandleText; what the text views show.
std::string PrepareLabelText(const std::string& text, tavimo::engine::ui::Label* label,
                             int maxCharactersInLine);

} // namespace MERAK::LQ
