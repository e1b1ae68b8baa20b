#pragma once

#include <string>

namespace MERAK::LQ {

// The interface language (in which the screens' strings are shown) and the learner's language
// setting ("persist.settings.language", the learner's first language). Main thread only.
class Localization {
public:
    // Start-up: the partner edition ("env.kanvo") shows Japanese and sets the language setting to
    // "ja"; otherwise the interface is English and the setting is left as it is. "env.interface_language",
    // when set, picks the interface language instead (for screenshots and translators' checks).
    // Installs the language-setting step of the screen controller and the text views' preparation of
    // right-to-left and Devanagari texts.
    static void Initialize();

    // Makes `code` the interface language: "runtime.language.is_rtl" and "runtime.language.direction"
    // follow it, and every row "sheet.strings." + id reads its cell in that language's column.
    static void ChangeGUILanguage(const std::string& code);

    // Whether `code` is listed in "sheet.configs.rtl_languages" (codes separated by single spaces,
    // compared after lower-casing the list, not the code).
    static bool IsLanguageRTL(const std::string& code);

    static void SetLanguage(const std::string& code);

    static constexpr const char* kInterfaceLanguage = "env.interface_language";
};

} // namespace MERAK::LQ
