#pragma once

#include <memory>
#include <string>

#include "model/globals.h"

namespace MERAK::Common::Model {

// Makes one key mirror another: readers of `keyTo` get the value of `keyFrom`, and every change of
// `keyFrom` reaches the listeners of `keyTo`. The redirect keeps itself alive through its listeners
// and its computed value, and ends when someone else writes `keyTo`. A cycle of redirects fails the
// read that closes it with "There is an infinite redirect loop including from: X to: Y".
class Redirect {
public:
    static std::shared_ptr<Redirect> Create(std::string keyFrom, std::string keyTo);

    const std::string& keyFrom() const { return keyFrom_; }
    const std::string& keyTo() const { return keyTo_; }

    // Whether `keyTo` still holds this redirect's computed value.
    bool Active() const;

private:
    Redirect(std::string keyFrom, std::string keyTo)
        : keyFrom_(std::move(keyFrom)), keyTo_(std::move(keyTo)) {}
    Value Provide();
    Globals::BlindOnChange OwnershipListener(std::shared_ptr<Redirect> keep);
    Globals::BlindOnChange SourceListener(std::shared_ptr<Redirect> keep);

    std::string keyFrom_;
    std::string keyTo_;
    bool inListener_ = false;
    std::weak_ptr<const CompositeVariable> composite_;
};

} // namespace MERAK::Common::Model
