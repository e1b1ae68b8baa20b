#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/globals.h"

namespace MERAK::Common::Model {

// Installs a computed key: `key` reads as the result of `composite`, and its listeners are told
// whenever a key of the sensitivity list changes. The evaluator keeps itself alive through its
// listeners and ends (removing them) when someone else writes `key`.
class CompositeEvaluator {
public:
    static std::shared_ptr<CompositeEvaluator> Create(std::string key, Composite composite,
                                                      std::vector<std::string> sensitivityList);

    const std::string& key() const { return key_; }
    const std::vector<std::string>& keysWeAreListeningTo() const { return keys_; }

    // Whether `key` still holds this evaluator's composite.
    bool Active() const;

private:
    CompositeEvaluator(std::string key, Composite composite, std::vector<std::string> keys)
        : key_(std::move(key)), composite_(std::move(composite)), keys_(std::move(keys)) {}
    Globals::BlindOnChange OwnershipListener(std::shared_ptr<CompositeEvaluator> keep);
    Globals::BlindOnChange InputListener(std::shared_ptr<CompositeEvaluator> keep);

    std::string key_;
    std::weak_ptr<const CompositeVariable> composite_;
    std::vector<std::string> keys_;
};

} // namespace MERAK::Common::Model
