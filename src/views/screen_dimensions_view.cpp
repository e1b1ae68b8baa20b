/*
 * Compares the UI root's screen size with the stored one each frame, and dispatches one event on a
 * difference and another on the following frame.
 */
#include "views/screen_dimensions_view.h"

#include "app/events.h"
#include "engine/game_object.h"
#include "engine/ui/ui_root.h"
#include "model/dispatcher.h"

namespace MERAK::Common::Views {
namespace {

tavimo::engine::ui::UiRoot* Root(const tavimo::engine::Component& component) {
    return tavimo::engine::ui::UiRoot::Find(component.Object()->Tree());
}

} // namespace

void ScreenDimensionsView::OnStart() {
    // The starting size is stored without an event. If there is no root yet, it stays 0 x 0 and a
    // later frame that finds one reports a change.
    if (auto* root = Root(*this)) {
        _width = root->ScreenWidth();
        _height = root->ScreenHeight();
    }
}

void ScreenDimensionsView::OnFrame() {
    // Handled before the comparison, so a flag raised below waits for the next frame. If the size
    // changes on two frames running, the second sends the delayed event first and then a new
    // change event.
    if (_changedLastFrame) {
        Model::Dispatcher::Instance().Dispatch(LQ::Events::SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED);
        _changedLastFrame = false;
    }
    auto* root = Root(*this);
    if (root == nullptr || (root->ScreenWidth() == _width && root->ScreenHeight() == _height)) return;
    _width = root->ScreenWidth();
    _height = root->ScreenHeight();
    Model::Dispatcher::Instance().Dispatch(LQ::Events::SCREEN_DIMENSIONS_CHANGED);
    _changedLastFrame = true;
}

} // namespace MERAK::Common::Views
