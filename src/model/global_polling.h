#pragma once

namespace MERAK::Common::Model {

// Re-notifies the store's polled variables; the frame-callback hub calls Update once per frame, so a
// composite written with polling reaches its listeners every frame with a fresh value.
class GlobalPolling {
public:
    static void Update();
};

} // namespace MERAK::Common::Model
