// Feeds arbitrary bytes to the object-graph reader. Whatever it accepts must also convert to JSON
// and serialize again into bytes that read back to the same JSON.
#include <cstdint>
#include <cstdlib>

#include "nrbf/graph_json.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavimo::nrbf;
    Value graph;
    try {
        graph = ReadGraph(std::span<const uint8_t>(data, size));
    } catch (const FormatError&) {
        return 0;
    }
    if (std::holds_alternative<ObjectPtr>(graph) || std::holds_alternative<ArrayPtr>(graph) ||
        std::holds_alternative<std::string>(graph)) {
        const std::string json =
            GraphToJson(graph).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::string bytes = WriteGraph(graph);
        const Value again =
            ReadGraph(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (GraphToJson(again).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) != json)
            std::abort();
    }
    return 0;
}
