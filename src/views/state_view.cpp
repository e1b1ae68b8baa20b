/*
 * Shows the child whose name matches a state variable and hides the one shown before, with
 * animations where the children have them. Initialize, run at once or after a precharge, hides the
 * children and subscribes; OnState then picks the child to leave and the child to enter, and
 * ChangeState animates or switches them. Children that must stay visible until an animation ends
 * are kept in animatingOut_ and animatingIn_, and OnFrame hides them afterwards. It checks prev_,
 * the latest state, so as not to hide a child that has become current again.
 */
#include "views/state_view.h"

#include <unicode/unistr.h>

#include "engine/ui/animation.h"

namespace MERAK::Common::Views {
namespace {

using tavimo::engine::GameObject;
using tavimo::engine::ui::Animation;

// Lowercases by Unicode rules, so names with letters outside ASCII match too.
std::string Lower(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower().toUTF8String(out);
    return out;
}

std::shared_ptr<Animation> AnimationOf(GameObject* object) {
    return object == nullptr ? nullptr : object->GetComponent<Animation>();
}

} // namespace

bool StateView::Matches(const std::string& name, const std::string& state) const {
    return caseSensitive ? name == state : Lower(name) == Lower(state);
}

void StateView::OnBound() {
    if (precharge) {
        // Children activated now start on the next frame, so the state is applied after that one.
        for (GameObject* child : Object()->Children())
            child->SetActive(true);
        precharging_ = 2;
    } else {
        Initialize();
    }
}

void StateView::OnAfterFrame() {
    // Zero means no precharge is pending. Otherwise the count goes from 2 to 1 and returns, then
    // from 1 to 0 and initialises, once.
    if (precharging_ == 0 || --precharging_ > 0) return;
    Initialize();
}

void StateView::Initialize() {
    initialized_ = true;
    // Hidden before subscribing, so the immediate OnState call finds no child to leave and the
    // first state enters with "in".
    for (GameObject* child : Object()->Children())
        child->SetActive(false);
    prev_ = dataProvider->Get<std::string>(variable);
    dataProvider->AddListener<std::string>(
        variable, Globals::OnChangeOf<std::string>::Bind(Self<StateView>(), &StateView::OnState), true);
}

// If several other children are active, the last in child order is taken as the one to leave.
void StateView::OnState(const std::string& state) {
    GameObject* target = nullptr;
    GameObject* source = nullptr;
    for (GameObject* child : Object()->Children()) {
        if (Matches(child->Name(), state))
            target = child;
        else if (child->ActiveSelf())
            source = child;
    }
    if (target == nullptr) {
        for (GameObject* child : Object()->Children()) {
            if (Matches(child->Name(), defaultState)) target = child;
        }
        // The default child may already be showing, and was then taken as the source because its
        // name differs from the state. Clearing the source keeps it from being hidden as the child
        // to leave.
        if (target != nullptr && target == source) source = nullptr;
    }
    ChangeState(source, target);
    prev_ = state;
    valueDisplay_ = state;
}

// Going from A to B, B tries "fromA" and then "in", while A tries "toB" and then "out". A pointer
// is reset when neither plays, so nothing waits for it.
void StateView::ChangeState(GameObject* source, GameObject* target) {
    std::shared_ptr<Animation> in, out;
    if (target != nullptr && !target->ActiveSelf()) {
        target->SetActive(true);
        in = AnimationOf(target);
        if (in) {
            std::string from = source ? "from" + source->Name() : "";
            if (!(source && in->Play(from)) && !in->Play("in")) in.reset();
        }
    }
    if (source != nullptr && source->ActiveSelf()) {
        out = AnimationOf(source);
        if (out) {
            std::string to = target ? "to" + target->Name() : "";
            if (!(target && out->Play(to)) && !out->Play("out")) out.reset();
        }
        // The source's own exit animation comes first. Failing that, the source may stay visible
        // until the target's entry ends; otherwise it is hidden at once.
        if (out && out->IsPlaying()) {
            animatingOut_.insert(out);
        } else if (in && in->IsPlaying() && showPrevStateDuringAnimations) {
            animatingIn_[in] = source;
        } else {
            source->SetActive(false);
        }
    }
}

void StateView::OnFrame() {
    if (!initialized_) return;
    for (auto it = animatingOut_.begin(); it != animatingOut_.end();) {
        if ((*it)->IsDestroyed() || !(*it)->IsPlaying()) {
            // If the state goes from A to B and back before A's exit ends, prev_ is A again and A
            // stays visible.
            if (GameObject* object = (*it)->Object(); object && !Matches(object->Name(), prev_))
                object->SetActive(false);
            it = animatingOut_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = animatingIn_.begin(); it != animatingIn_.end();) {
        if (it->first->IsDestroyed() || !it->first->IsPlaying()) {
            // The map's key is the entering animation and its value the child kept visible
            // meanwhile, which may have been destroyed by now.
            GameObject* kept = it->second;
            if (kept != nullptr && !kept->IsDestroyed() && !Matches(kept->Name(), prev_))
                kept->SetActive(false);
            it = animatingIn_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace MERAK::Common::Views
