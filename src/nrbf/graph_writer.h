#pragma once

#include <string>

#include "nrbf/value.h"

namespace tavimo::nrbf {

// Serializes a graph as the platform's serializer does: header, root record, then every
// referenced object and array once, in the order they were first referenced, then the end
// record. Value-type objects are written inline, strings inline where first met, class metadata
// once per class (later objects of the class refer to it). The encoding of a fixed-width
// primitive never depends on its value, so rewriting such a value in place keeps every length.
// Throws std::invalid_argument when a value does not fit its member type.
std::string WriteGraph(const Value& root);

} // namespace tavimo::nrbf
