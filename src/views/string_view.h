#pragma once

#include <functional>
#include <string>

#include "views/data_listener.h"

namespace tavimo::engine::ui {
class Label;
}

namespace MERAK::Common::Views {

// Shows a variable's text in the label on its object. A `variable` without "." names a row of the
// strings sheet: the current language's text of "sheet.strings." + variable. Texts pass through the
// text layout (TextLayout) before the label gets them.
class StringView : public DataView {
public:
    // Prepares a text for display in `label`: right-to-left shaping, reordering and line breaking at
    // `maxCharactersInLine` (0: none; negative: as many as the label's line holds). Installed by the
    // localisation service; unchanged text until then.
    using TextLayout = std::function<std::string(const std::string& text, tavimo::engine::ui::Label* label,
                                                 int maxCharactersInLine)>;
    static void SetTextLayout(TextLayout layout);
    static std::string LayOut(const std::string& text, tavimo::engine::ui::Label* label,
                              int maxCharactersInLine);

    std::string variable;
    // Negative: as many characters as a line of the label holds, measured on the label.
    int maxCharactersInLine = -1;

protected:
    void OnBound() override;
    void OnDestroy() override;
    // A label that changed width since its text was prepared gets it prepared again: its lines may
    // hold a different number of characters now.
    void OnLateFrame() override;

private:
    void OnText(const std::string& text);
    bool direct_ = false;
    std::string text_;
    float preparedWidth_ = -1;
};

} // namespace MERAK::Common::Views
