/*
 * Chooses the interface language and points the string rows at its column, while the learner's own
 * language is a separate setting. Initialize installs the hook and the text preparation, then ends
 * in ChangeGUILanguage, which stores the writing direction found by IsLanguageRTL and redirects
 * the rows.
 */
#include "services/localization.h"

#include "app/env.h"
#include "app/hooks.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/redirect.h"
#include "model/sheet.h"
#include "model/vars.h"
#include "services/label_line_probe.h"
#include "views/string_view.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;

// Lowers ASCII letters only, whatever the locale.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

void Localization::Initialize() {
    Hooks::Localization::SetLanguage.Install(&Localization::SetLanguage);
    Common::Views::StringView::SetTextLayout(&PrepareLabelText);
    std::string code = "en";
    if (Globals::Instance().Get<bool>(Env::KANVO)) {
        code = "ja";
        SetLanguage("ja");
    }
    // A language chosen here replaces only the one shown; a "ja" stored above stays.
    const std::string chosen = Globals::Instance().Get<std::string>(kInterfaceLanguage);
    ChangeGUILanguage(chosen.empty() ? code : chosen);
}

void Localization::ChangeGUILanguage(const std::string& code) {
    const bool rtl = IsLanguageRTL(code);
    Globals::Instance().Set(Vars::Localization::IS_RTL, rtl);
    Globals::Instance().Set(Vars::Localization::DIRECTION, rtl ? "RTL" : "LTR");
    const std::string root(Common::Model::Sheet::strings);
    // Redirects are made for the ids listed at this moment, so the strings must be loaded first.
    // For id "ok" and code "ja" the two paths are "sheet.strings.ok.ja" and "sheet.strings.ok".
    for (const std::string& id : Globals::Instance().Get<Common::Model::TextList>(root)) {
        Common::Model::Redirect::Create(root + "." + id + "." + code, root + "." + id);
    }
}

bool Localization::IsLanguageRTL(const std::string& code) {
    const std::string list = Globals::Instance().Get<std::string>(Vars::Localization::RTL_LANGUAGE_CODES);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        // An empty piece, from an empty list or two spaces in a row, must not match an empty code.
        if (Lower(list.substr(start, end - start)) == code && end > start) return true;
        start = end + 1;
    }
    return false;
}

void Localization::SetLanguage(const std::string& code) {
    Globals::Instance().Set(Common::Model::Persist::LANGUAGE, code);
}

} // namespace MERAK::LQ
