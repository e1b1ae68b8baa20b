#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// The tag (industry) menu: a first button "General" that clears the tag, then one button per row of
// "sheet.tags" labelled with its English name that selects it. Buttons are copies of the scene
// `buttonTemplate`, whose label is the object `labelPath` inside it and whose CommandView gets the
// command; they are laid out by the Grid on this object, which is re-laid (and the ScrollView above
// reset) on the frame after the menu is shown.
class IndustryView : public Common::Views::DataView {
public:
    std::string buttonTemplate = "widgets/industry_button";
    std::string labelPath = "Text";

protected:
    void OnBound() override;
    void OnEnable() override { relayout_ = true; }
    void OnAfterFrame() override;

private:
    void AddButton(const std::string& name, const std::string& text, const std::string& command);
    bool relayout_ = false;
};

// Shows `Generic` while no tag is chosen ("persist.settings.industry" empty), else `Selected`, whose
// label (`label`, a path from this object) shows the tag's English name in capitals.
class IndustryButton : public Common::Views::DataView {
public:
    std::string Generic;
    std::string Selected;
    std::string label;

protected:
    void OnBound() override;

private:
    void OnIndustry(const std::string& industry);
};

} // namespace MERAK::LQ::views
