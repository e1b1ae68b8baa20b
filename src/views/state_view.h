#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/game_object.h"
#include "views/data_listener.h"

namespace tavimo::engine::ui {
class Animation;
}

namespace MERAK::Common::Views {

// Shows the one child object whose name is the state (the variable read as text: an enumeration
// gives its member name), else the child named defaultState. A child with an Animation plays "from" +
// the previous state or "in" as it appears, and "to" + the next state or "out" as it goes; the
// previous child stays shown until its clip ends.
class StateView : public DataView {
public:
    std::string variable;
    std::string defaultState = "default";
    bool caseSensitive = false;
    bool precharge = true;
    bool showPrevStateDuringAnimations = true;

    const std::string& valueDisplay() const { return valueDisplay_; }
    // Whether the child `name` is the one shown for `state`.
    bool Matches(const std::string& name, const std::string& state) const;

protected:
    void OnBound() override;
    void OnAfterFrame() override;
    void OnFrame() override;

private:
    void Initialize();
    void OnState(const std::string& state);
    void ChangeState(tavimo::engine::GameObject* source, tavimo::engine::GameObject* target);

    int precharging_ = 0; // after-frame steps left before Initialize
    bool initialized_ = false;
    std::string prev_;
    std::string valueDisplay_;
    std::set<std::shared_ptr<tavimo::engine::ui::Animation>> animatingOut_;
    std::map<std::shared_ptr<tavimo::engine::ui::Animation>, tavimo::engine::GameObject*> animatingIn_;
};

} // namespace MERAK::Common::Views
