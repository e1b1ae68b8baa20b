/*
 * Binds component names used in scene files to their C++ classes, with a setter for each
 * configurable field that converts the JSON value and stores it.
 */
#include "services/service_components.h"

#include "engine/scene/component_registry.h"
#include "services/qa_debug_monitor.h"
#include "services/qa_log_view.h"

namespace MERAK::LQ {

void RegisterServiceComponents() {
    using Json = nlohmann::json;
    namespace v = tavimo::engine::scene_values;
    tavimo::engine::ComponentRegistry& registry = tavimo::engine::ComponentRegistry::Instance();
    // The quoted names are what scene files refer to, so renaming a class or member must leave
    // them unchanged.
    registry.Register<QALogView>("QALogView")
        .Field("rowTemplate", [](QALogView& s, const Json& j) { s.rowTemplate = v::Text(j); })
        .Field("max", [](QALogView& s, const Json& j) { s.max = v::Integer(j); });
    registry.Register<QADebugMonitor>("QADebugMonitor").Field("size", [](QADebugMonitor& s, const Json& j) {
        s.size = v::Number(j);
    });
}

} // namespace MERAK::LQ
