#pragma once

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// Follows "runtime.language.is_rtl": a right-to-left interface mirrors the screens' layout (see
// ReadingDirection).
class ReadingDirectionView : public Common::Views::DataView {
protected:
    void OnBound() override;

private:
    void OnRightToLeft(const bool& rightToLeft);
};

} // namespace MERAK::LQ::views
