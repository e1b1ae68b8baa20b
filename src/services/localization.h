#pragma once

#include <string>
#include <vector>

namespace MERAK::LQ {

// The interface language (in which the screens' strings are shown) and the learner's language
// setting ("persist.settings.language", the learner's first language). Main thread only.
class Localization {
public:
    // Start-up: the partner edition ("env.kanvo") shows Japanese and sets the language setting to
    // "ja"; otherwise the interface is English and the setting is left as it is. "env.interface_language",
    // when set, picks the interface language instead (for screenshots and translators' checks).
    // Installs the language-setting step of the screen controller and the text views' preparation of
    // right-to-left and Devanagari texts, and registers the language menu's views for the scenes.
    static void Initialize();

    // Makes `code` the interface language: "runtime.language.is_rtl" and "runtime.language.direction"
    // follow it, and every row "sheet.strings." + id reads its cell in that language's column.
    static void ChangeGUILanguage(const std::string& code);

    // Whether `code` is listed in "sheet.configs.rtl_languages" (codes separated by single spaces,
    // compared after lower-casing the list, not the code).
    static bool IsLanguageRTL(const std::string& code);

    static void SetLanguage(const std::string& code);

    // One entry of the language menu: the caption (in its own language) is the value of `key`.
    struct MenuEntry {
        std::string key;     // "sheet.strings.i_speak." + code
        std::string code;    // the language code
        std::string command; // "select_language " + code
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };
    // The menu's entries: every variable under "sheet.strings.i_speak." except its "id" cell, in the
    // order the store lists its keys (the strings sheet's column order).
    static std::vector<MenuEntry> LanguageMenu();

    // The key that names a language in the interface: "sheet.strings.languages." + code.
    static std::string LanguageNameKey(const std::string& code);

    static constexpr const char* kInterfaceLanguage = "env.interface_language";
};

} // namespace MERAK::LQ
