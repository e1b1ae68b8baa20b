/*
 * Inverts the sheet's accent-to-dialect lists into dialect-to-accent groups and uses them to
 * rewrite a text as the switched-on dialects would sound. Init has to run first, since the
 * rewriting walks the groups it builds. The on/off flags are kept in Globals rather than in the
 * groups, so rebuilding the groups does not touch them here.
 */
#include "accents/dialects.h"

#include <algorithm>
#include <map>

#include "accents/accents.h"
#include "model/globals.h"
#include "model/sheet.h"
#include "model/vars.h"
#include "voice/corvane.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;

// The map finds a dialect's accents but sorts by name; ids keeps the order in which dialects were
// first met, which decides whose alternate wins.
struct Groups {
    std::map<std::string, std::vector<std::string>, std::less<>> dialects;
    std::vector<std::string> ids;
};

Groups& TheGroups() {
    static Groups groups;
    return groups;
}

std::string ActiveKey(const std::string& id) {
    return std::string(Common::Model::Vars::Dialects::ROOT) + id + ".active";
}

} // namespace

void Dialects::Init() {
    Groups& groups = TheGroups();
    // Replacing the groups invalidates references handed out earlier by Ids and AccentsOf.
    groups = Groups();
    for (const std::string& accent :
         Globals::Instance().Get<Common::Model::TextList>(Common::Model::Sheet::accents)) {
        for (const std::string& dialect : Common::Model::Sheet::Accents::Dialects(accent)) {
            // An existing entry is left as it is, and created is true only the first time. If
            // accent a lists x and y and accent b lists y, ids becomes x, y and y holds a, b.
            auto [entry, created] = groups.dialects.try_emplace(dialect);
            if (created) groups.ids.push_back(dialect);
            entry->second.push_back(accent);
        }
    }
    Globals::Instance().Set(Common::Model::Vars::Dialects::PATH, Common::Model::TextList(groups.ids));
}

namespace {
std::function<void()>& OnActiveChanged() {
    static std::function<void()> listener;
    return listener;
}
} // namespace

void Dialects::SetActive(const std::string& id, bool enable) {
    Globals::Instance().Set(ActiveKey(id), enable);
    // Runs after the flag is stored, so a listener that rebuilds the text sees the new state. It
    // is called on the caller's thread, even when the flag already had this value.
    if (OnActiveChanged()) OnActiveChanged()();
}

void Dialects::SetOnActiveChanged(std::function<void()> listener) {
    OnActiveChanged() = std::move(listener);
}

bool Dialects::GetActive(const std::string& id) {
    return Globals::Instance().Get<bool>(ActiveKey(id));
}

std::string Dialects::GetAccentText(std::string_view text) {
    std::vector<std::string> accents;
    for (const std::string& dialect : TheGroups().ids) {
        if (!GetActive(dialect)) continue;
        for (const std::string& accent : AccentsOf(dialect)) {
            // An accent shared by two active dialects is kept once, at its earliest place.
            if (std::find(accents.begin(), accents.end(), accent) == accents.end()) accents.push_back(accent);
        }
    }
    std::string joined;
    bool first = true;
    // A copy, because the key may be replaced by its alternate below.
    for (std::string key : SRQ::VoiceRecognition::Corvane::GetKey(text, true)) {
        for (const std::string& accent : accents) {
            if (Accents::WordHasAccent(key, accent)) {
                key = Accents::GetWordAlternative(key, accent);
                // Stop at the first match: key now holds the alternate, and going on would look
                // that up as if it were the original word.
                break;
            }
        }
        if (!first) joined += ' ';
        joined += key;
        first = false;
    }
    return joined;
}

std::string Dialects::GetAccentTextFromId(std::string_view id) {
    return GetAccentText(Common::Model::Sheet::Lessons::Text(id));
}

const std::vector<std::string>& Dialects::Ids() {
    return TheGroups().ids;
}

const std::vector<std::string>& Dialects::AccentsOf(std::string_view id) {
    // Static, so the reference returned for an unknown id stays valid after the call.
    static const std::vector<std::string> none;
    const auto& dialects = TheGroups().dialects;
    auto found = dialects.find(id);
    return found == dialects.end() ? none : found->second;
}

} // namespace MERAK::LQ
