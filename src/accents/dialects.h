#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {

// First-language groups: which accents belong to each, which the learner has switched on
// ("runtime.dialects.<id>.active", not persisted), and how a text reads with their accents. Filled
// once by Init at start-up and read-only afterwards.
class Dialects {
public:
    // Builds the groups from "sheet.accents" (accent order, then column order) and publishes
    // "runtime.dialects". Calling it again starts afresh.
    static void Init();

    // Switches a dialect on or off, then tells the listener installed below (adaptive practice
    // recomputes its accented prompt).
    static void SetActive(const std::string& id, bool enable);
    static void SetOnActiveChanged(std::function<void()> listener);
    static bool GetActive(const std::string& id);

    // The text's word keys joined by single spaces, each replaced by its alternate for the first of the
    // active dialects' accents (dialect order, then sheet order) that lists it.
    static std::string GetAccentText(std::string_view text);
    static std::string GetAccentTextFromId(std::string_view id);

    // The dialect ids in the order first met, and the accents of one (none for an unknown id).
    static const std::vector<std::string>& Ids();
    static const std::vector<std::string>& AccentsOf(std::string_view id);
};

} // namespace MERAK::LQ
