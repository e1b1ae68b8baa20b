/*
 * Stores under keyTo a computed value that reads keyFrom on demand, with two listeners around it.
 * A change of keyFrom runs the source listener, which notifies keyTo; the ownership listener on
 * keyTo does nothing while Active holds. Once keyTo holds something else, it removes both
 * listeners.
 */
#include "model/redirect.h"

namespace MERAK::Common::Model {

std::shared_ptr<Redirect> Redirect::Create(std::string keyFrom, std::string keyTo) {
    std::shared_ptr<Redirect> redirect(new Redirect(std::move(keyFrom), std::move(keyTo)));
    Composite composite = MakeComposite([redirect] { return redirect->Provide(); });
    // Held weakly, since the composite's lambda owns the redirect and a strong pointer back would
    // keep both alive for good.
    redirect->composite_ = composite;
    Globals& globals = Globals::Instance();
    globals.Set(redirect->keyTo_, std::move(composite), false);
    globals.AddListener(redirect->keyTo_, redirect->OwnershipListener(redirect), false);
    globals.AddListener(redirect->keyFrom_, redirect->SourceListener(redirect), false);
    return redirect;
}

bool Redirect::Active() const {
    auto composite = composite_.lock();
    if (!composite) return false;
    const Value raw = Globals::Instance().GetRaw(keyTo_);
    const Composite* stored = raw.If<Composite>();
    return stored && *stored == composite;
}

// With redirects A to B and B to A, reading B reads A, which reads B again; the flag is still set
// there, so that read throws.
Value Redirect::Provide() {
    if (inListener_) {
        inListener_ = false;
        throw ModelError("There is an infinite redirect loop including from: " + keyFrom_ + " to: " + keyTo_);
    }
    // The guard clears the flag even when Get throws, otherwise the next read would be taken for a
    // loop.
    inListener_ = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inListener_};
    return Globals::Instance().Get(keyFrom_);
}

// The listeners are told apart from each other by their tags and from other redirects' by owner.
Globals::BlindOnChange Redirect::OwnershipListener(std::shared_ptr<Redirect> keep) {
    static const char tag = 0;
    return Globals::BlindOnChange(ListenerOwner::Plain(this), ListenerKey(&tag), [keep] {
        if (keep->Active()) return;
        Globals& globals = Globals::Instance();
        // Copies: removing the listeners may release the last reference to this redirect.
        const std::string from = keep->keyFrom_, to = keep->keyTo_;
        // A null pointer will do here, because listeners are matched by owner and tag, not by what
        // the lambda captured.
        globals.RemoveListener(to, keep->OwnershipListener(nullptr));
        globals.RemoveListener(from, keep->SourceListener(nullptr));
    });
}

Globals::BlindOnChange Redirect::SourceListener(std::shared_ptr<Redirect> keep) {
    static const char tag = 0;
    return Globals::BlindOnChange(ListenerOwner::Plain(this), ListenerKey(&tag),
                                  [keep] { Globals::Instance().Notify(keep->keyTo_); });
}

} // namespace MERAK::Common::Model
