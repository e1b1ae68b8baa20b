#pragma once

#include <stdexcept>
#include <string>

namespace MERAK::Common::Model {

// The failures the variable store and its companions raise to the code that caused them (a change
// made from inside a listener, a redirect loop, a type without a default, a malformed expression).
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace MERAK::Common::Model
