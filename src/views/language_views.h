#pragma once

#include <string>
#include <vector>

#include "views/data_listener.h"

namespace tavimo::engine {
class ComponentRegistry;
}

namespace MERAK::LQ {

// The language menu: when it starts, its children are replaced by one entry per language of the
// strings sheet (LanguagesView::Menu), each a copy of the scene `entryTemplate` named by its
// key, `cellHeight` below the previous one, its text view (at `labelPath`) showing the caption in
// that language and its command view running "select_language " + the code. The grid on the menu
// (if any) re-lays the entries and the scroll view above it returns to the top on the second
// after-frame step after the menu starts or is shown again, and on the one after
// "SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED".
class LanguagesView : public Common::Views::DataView {
public:
    std::string entryTemplate = "widgets/language_button";
    std::string labelPath = "Text";
    float cellHeight = 200;
    // Frames left before the scroll view resets; -1 when idle.
    int reposition = -1;

    // One entry of the menu: the caption (in its own language) is the value of `key`.
    struct MenuEntry {
        std::string key;     // "sheet.strings.i_speak." + code
        std::string code;    // the language code
        std::string command; // "select_language " + code
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };
    // Every variable under "sheet.strings.i_speak." except its "id" cell, in the order the store
    // lists its keys (the strings sheet's column order).
    static std::vector<MenuEntry> Menu();

protected:
    void OnBound() override;
    void OnEnable() override;
    void OnAfterFrame() override;

private:
    void Build();
    void OnScreenChanged();
};

// Shows the name of the learner's language ("sheet.strings.languages." + "persist.settings.language")
// in the label on its object, at start and on every change of the setting.
class LanguageButton : public Common::Views::DataView {
public:
    static std::string NameKey(const std::string& code) { return "sheet.strings.languages." + code; }

protected:
    void OnBound() override;

private:
    void OnLanguage(const std::string& code);
};

// Registers both views with the component registry.
void RegisterLanguageViews(tavimo::engine::ComponentRegistry& registry);

} // namespace MERAK::LQ
