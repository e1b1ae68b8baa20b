#pragma once

#include "engine/scene/component_registry.h"

namespace MERAK::LQ::views {

// Registers the views of the lesson screens (score gauge, progress bars, the timed phrase of the
// intro and the assessment, the assessment's results) with the component registry; fields are their
// public fields of the same name.
void RegisterLessonViews(tavimo::engine::ComponentRegistry& registry);

} // namespace MERAK::LQ::views
