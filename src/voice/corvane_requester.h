#pragma once

#include "engine/component.h"
#include "engine/task.h"

namespace MERAK::SRQ::VoiceRecognition {

// The process-wide runner of voice-session tasks: a component on the object "CorvaneRequester", kept
// across scene changes and created on first need in the active frame loop's tree. Its tasks resume on
// later frames and end with it.
class CorvaneRequester : public tavimo::engine::Component {
public:
    // Starts `task` on the active frame loop, owned by the runner. Throws std::logic_error without an
    // active frame loop.
    static tavimo::engine::TaskHandle Run(tavimo::engine::Task task);
};

}  // namespace MERAK::SRQ::VoiceRecognition
