/*
 * Ties a computed key to its inputs through Globals listeners. Create stores the composite and
 * then adds one listener on the key itself and one on each input; an input change is passed on as
 * a notification of the key. The ownership listener takes them all off again once the key holds
 * something else.
 */
#include "model/composite_evaluator.h"

namespace MERAK::Common::Model {

std::shared_ptr<CompositeEvaluator> CompositeEvaluator::Create(std::string key, Composite composite,
                                                               std::vector<std::string> sensitivityList) {
    // Plain `new`, because std::make_shared cannot reach the private constructor. The composite is
    // copied here, as the original is moved into Globals below.
    std::shared_ptr<CompositeEvaluator> evaluator(
        new CompositeEvaluator(std::move(key), composite, std::move(sensitivityList)));
    Globals& globals = Globals::Instance();
    globals.Set(evaluator->key_, std::move(composite), false);
    globals.AddListener(evaluator->key_, evaluator->OwnershipListener(evaluator), false);
    for (const auto& input : evaluator->keys_) {
        globals.AddListener(input, evaluator->InputListener(evaluator), false);
    }
    return evaluator;
}

bool CompositeEvaluator::Active() const {
    // The weak reference does not keep the composite alive; once it is gone, the key cannot be
    // holding it.
    auto composite = composite_.lock();
    if (!composite) return false;
    const Value raw = Globals::Instance().GetRaw(key_);
    const Composite* stored = raw.If<Composite>();
    return stored && *stored == composite;
}

// The owner and the address of the static tag identify the listener, not the captured pointer.
// That is why passing nullptr builds a match good enough for removal.
Globals::BlindOnChange CompositeEvaluator::OwnershipListener(std::shared_ptr<CompositeEvaluator> keep) {
    static const char tag = 0;
    return Globals::BlindOnChange(ListenerOwner::Plain(this), ListenerKey(&tag), [keep] {
        // Notifications caused by an input also arrive here; the key still holds the composite
        // then, and the listeners have to stay.
        if (keep->Active()) return;
        Globals& globals = Globals::Instance();
        for (const auto& input : keep->keys_)
            globals.RemoveListener(input, keep->InputListener(nullptr));
        globals.RemoveListener(keep->key_, keep->OwnershipListener(nullptr));
    });
}

Globals::BlindOnChange CompositeEvaluator::InputListener(std::shared_ptr<CompositeEvaluator> keep) {
    static const char tag = 0;
    return Globals::BlindOnChange(ListenerOwner::Plain(this), ListenerKey(&tag),
                                  [keep] { Globals::Instance().Notify(keep->key_); });
}

} // namespace MERAK::Common::Model
