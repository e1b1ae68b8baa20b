/*
 * Passes the language's right-to-left flag on to the static ReadingDirection setting, once when
 * the view is bound and again on each change.
 */
#include "views/reading_direction_view.h"

#include "engine/ui/reading_direction.h"

namespace MERAK::LQ::views {

using Common::Model::Globals;

void ReadingDirectionView::OnBound() {
    dataProvider->AddListener<bool>(
        "runtime.language.is_rtl",
        Globals::OnChangeOf<bool>::Bind(Self<ReadingDirectionView>(), &ReadingDirectionView::OnRightToLeft),
        true);
}

void ReadingDirectionView::OnRightToLeft(const bool& rightToLeft) {
    tavimo::engine::ui::ReadingDirection::SetRightToLeft(rightToLeft);
}

} // namespace MERAK::LQ::views
