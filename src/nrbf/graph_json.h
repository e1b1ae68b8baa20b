#pragma once

#include <nlohmann/json.hpp>

#include "nrbf/value.h"

namespace tavimo::nrbf {

// A graph as JSON, without loss: records carry their class, library and member types, arrays
// their element type, so GraphFromJson rebuilds the same graph (shared objects become copies).
// Primitives where the declaration does not fix their type are {"primitive": type, "value": v};
// DateTime values are {"ticks", "kind", "text"} (text is for reading only).
nlohmann::ordered_json GraphToJson(const Value& root);

// Throws FormatError, naming the JSON path, when the document is not such a graph.
Value GraphFromJson(const nlohmann::ordered_json& json);

} // namespace tavimo::nrbf
