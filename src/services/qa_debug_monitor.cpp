/*
 * Watches for presses in the screen's corners in a set order and then dispatches the request for
 * the unlock input. Screen changes decide through OnScreenChanged whether presses count, and
 * pointer presses advance current_ through sequence. OnEnable connects both sources and OnDisable
 * disconnects them, using the root and the handle kept in between.
 */
#include "services/qa_debug_monitor.h"

#include <memory>

#include "app/events.h"
#include "engine/game_object.h"
#include "engine/ui/ui_root.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/vars.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::ui::UiRoot;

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
    // Needs a monitor owned by a shared_ptr. Adding and removing both build their callback here,
    // from the same object and method.
    auto self = std::static_pointer_cast<QADebugMonitor>(monitor->shared_from_this());
    return Globals::OnChange::Bind(self, method);
}

} // namespace

int QADebugMonitor::GetZone(float x, float y, float w, float h) const {
    const float s = size;
    // With y counted from the bottom, 0 is bottom left, 1 top left, 2 top right and 3 bottom
    // right. For size 0.1 on a 1000 by 500 screen, zone 0 is x < 100 and y < 50.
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
        // A wrong press may itself begin a new attempt: with sequence 0, 1, 2 the presses 0, 0, 1,
        // 2 still complete it.
        current_ = zone == sequence[0] ? 1 : 0;
    }
    if (current_ == static_cast<int>(sequence.size())) {
        // Cleared before the dispatch, so that current_ is a valid index into sequence again when
        // listeners run.
        current_ = 0;
        Common::Model::Dispatcher::Instance().Dispatch(Events::QA::SHOW_QA_UNLOCK_INPUT);
    }
}

void QADebugMonitor::OnEnable() {
    Globals::Instance().AddListener(Common::Model::Vars::SCREEN,
                                    ScreenListener(this, &QADebugMonitor::OnScreenChanged));
    UiRoot* root = UiRoot::Find(Object()->Tree());
    if (root == nullptr) return;
    root_ = root->Weak();
    // The handler holds the monitor weakly, so it neither keeps it alive nor acts on one that is
    // gone.
    std::weak_ptr<tavimo::engine::Component> self = Weak();
    pressHandle_ = root->OnPointerDown().Add([self, root](tavimo::engine::ui::Point pixels) {
        auto monitor = std::static_pointer_cast<QADebugMonitor>(self.lock());
        if (!monitor) return;
        // The screen's pixels count from the top; the zones from the bottom.
        const float height = static_cast<float>(root->ScreenHeight());
        monitor->OnPointerPressed(pixels.x, height - pixels.y, static_cast<float>(root->ScreenWidth()),
                                  height);
    });
}

void QADebugMonitor::OnDisable() {
    Globals::Instance().RemoveListener(Common::Model::Vars::SCREEN,
                                       ScreenListener(this, &QADebugMonitor::OnScreenChanged));
    if (auto root = std::static_pointer_cast<UiRoot>(root_.lock()))
        root->OnPointerDown().Remove(pressHandle_);
    root_.reset();
}

void QADebugMonitor::OnScreenChanged(const Common::Model::Value& screen) {
    // A half-entered sequence does not carry over from one screen to the next.
    current_ = 0;
    canPop_ = IsAccountScreen(screen);
}

} // namespace MERAK::LQ
