#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::Common::Views {

// Shows its object exactly when a bool variable differs from `inverse`: on every change
// (ON_CHANGE) or once when it starts (ON_START).
class VisibleView : public DataView {
public:
    enum class ChangeValueEvent { ON_CHANGE = 0, ON_START = 1 };

    std::string variable;
    bool inverse = false;
    ChangeValueEvent changeValueWhen = ChangeValueEvent::ON_CHANGE;

protected:
    void OnBound() override;

private:
    void OnValue(const bool& value);
};

} // namespace MERAK::Common::Views
