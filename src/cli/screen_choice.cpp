/*
 * Returns an empty string as soon as the name is known and gathers the list of states only after a
 * miss, so the screens must already be built under the root.
 */
#include "cli/screen_choice.h"

#include "views/app_screens.h"

namespace tavimo::cli {

std::string UnknownState(const engine::ui::UiRoot& root, const std::string& variable,
                         const std::string& asked, const std::string& kind) {
    if (MERAK::LQ::views::ShowsState(root, variable, asked)) return {};
    const std::vector<std::string> states = MERAK::LQ::views::ShownStates(root, variable);
    std::string message = "there is no " + kind + " \"" + asked + "\"; the " + kind + "s are";
    for (std::size_t i = 0; i < states.size(); ++i)
        message += (i == 0 ? " " : ", ") + states[i];
    return message;
}

} // namespace tavimo::cli
