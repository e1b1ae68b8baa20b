/*
 * Switches an object on or off from a bool variable, either through a lasting listener or by a
 * single read at binding; both paths meet in one comparison with `inverse`.
 */
#include "views/visible_view.h"

#include "engine/game_object.h"
#include "engine/log.h"

namespace MERAK::Common::Views {

void VisibleView::OnBound() {
    switch (changeValueWhen) {
    case ChangeValueEvent::ON_CHANGE:
        dataProvider->AddListener<bool>(
            variable, Globals::OnChangeOf<bool>::Bind(Self<VisibleView>(), &VisibleView::OnValue), true);
        break;
    case ChangeValueEvent::ON_START:
        OnValue(dataProvider->Get<bool>(variable));
        break;
    default:
        tavimo::engine::LogError("Unsupported change event " +
                                 std::to_string(static_cast<int>(changeValueWhen)));
    }
}

void VisibleView::OnValue(const bool& value) {
    // With `inverse` true, a variable of true deactivates the object.
    Object()->SetActive(value != inverse);
}

} // namespace MERAK::Common::Views
