#include "services/qa_debug_monitor.h"

#include <memory>

#include "app/events.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/vars.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;

// The account screen's member name in the screen enumeration.
constexpr const char* kAccountScreen = "ACCOUNT";

bool IsAccountScreen(const Common::Model::Value& screen) {
    std::string name = Common::Model::Convert<std::string>(screen);
    if (name.size() != 7) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != kAccountScreen[i]) return false;
    }
    return true;
}

Globals::OnChange ScreenListener(QADebugMonitor* monitor,
                                 void (QADebugMonitor::*method)(const Common::Model::Value&)) {
    auto self = std::static_pointer_cast<QADebugMonitor>(monitor->shared_from_this());
    return Globals::OnChange::Bind(self, method);
}

} // namespace

int QADebugMonitor::GetZone(float x, float y, float w, float h) const {
    const float s = size;
    if (x < s * w && y < s * h) return 0;
    if (x < s * w && y > (1 - s) * h) return 1;
    if (x > (1 - s) * w && y > (1 - s) * h) return 2;
    if (x > (1 - s) * w && y < s * h) return 3;
    return -1;
}

void QADebugMonitor::OnPointerPressed(float x, float y, float screenWidth, float screenHeight) {
    if (!canPop_) return;
    int zone = GetZone(x, y, screenWidth, screenHeight);
    if (zone == sequence[static_cast<std::size_t>(current_)]) {
        ++current_;
    } else {
        current_ = zone == sequence[0] ? 1 : 0;
    }
    if (current_ == static_cast<int>(sequence.size())) {
        current_ = 0;
        Common::Model::Dispatcher::Instance().Dispatch(Events::QA::SHOW_QA_UNLOCK_INPUT);
    }
}

void QADebugMonitor::OnEnable() {
    Globals::Instance().AddListener(Common::Model::Vars::SCREEN,
                                    ScreenListener(this, &QADebugMonitor::OnScreenChanged));
}

void QADebugMonitor::OnDisable() {
    Globals::Instance().RemoveListener(Common::Model::Vars::SCREEN,
                                       ScreenListener(this, &QADebugMonitor::OnScreenChanged));
}

void QADebugMonitor::OnScreenChanged(const Common::Model::Value& screen) {
    current_ = 0;
    canPop_ = IsAccountScreen(screen);
}

} // namespace MERAK::LQ
