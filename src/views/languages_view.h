#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// The language menu: one button per language column of the strings row "i_speak" (every key under
// "sheet.strings.i_speak." but its "id" cell, in the store's order), each `cellHeight` below the one
// before, showing that caption and sending "select_language " + the language code. Buttons are copies
// of the scene `buttonTemplate`, whose StringView at `textPath` is bound to the caption's key. The
// ScrollView above goes back to the top on the second after-frame step after the menu is shown and
// on the one after "SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED".
class LanguagesView : public Common::Views::DataView {
public:
    std::string buttonTemplate = "widgets/language_button";
    std::string textPath = "Text";
    float cellHeight = 200;

protected:
    void OnBound() override;
    void OnEnable() override { resetIn_ = 2; }
    void OnAfterFrame() override;

private:
    void OnDimensionsChanged() { resetIn_ = 1; }
    int resetIn_ = 0; // after-frame steps until the scroll position is reset; 0: none pending
};

// Shows the name of the learner's language ("sheet.strings.languages." + "persist.settings.language")
// in the label on its object, following both.
class LanguageButton : public Common::Views::DataView {
protected:
    void OnBound() override;
    void OnDestroy() override;

private:
    void OnLanguage(const std::string& code);
    void OnName(const std::string& name);
    std::string nameKey_;
};

} // namespace MERAK::LQ::views
