/*
 * Shows the attempts' percentages as text on a label. OnBound subscribes OnResult to the result
 * variable, and each call formats the current list through Lines.
 */
#include "views/assessment_results.h"

#include "engine/game_object.h"
#include "engine/ui/label.h"
#include "model/vars.h"

namespace MERAK::LQ::views {

using Common::Model::Globals;
using Common::Model::Vars;

std::string ElicitedImitationResults::Lines(const std::vector<std::int32_t>& percentages) {
    std::string lines;
    for (std::int32_t percent : percentages) {
        // The line feed goes before each line but the first: 80 and 95 give "80%", a line feed and
        // "95%", and an empty list gives empty text.
        if (!lines.empty()) lines += '\n';
        lines += std::to_string(percent) + "%";
    }
    return lines;
}

void ElicitedImitationResults::OnBound() {
    dataProvider->AddListener(
        Vars::ElicitedImitation::RESULT,
        Globals::BlindOnChange::Bind(Self<ElicitedImitationResults>(), &ElicitedImitationResults::OnResult),
        true);
}

// The listener receives no value, so the list is read from the provider here.
void ElicitedImitationResults::OnResult() {
    auto label = Object()->GetComponent<tavimo::engine::ui::Label>();
    if (label)
        label->SetText(Lines(dataProvider->Get<Common::Model::IntList>(Vars::ElicitedImitation::RESULT)));
}

} // namespace MERAK::LQ::views
