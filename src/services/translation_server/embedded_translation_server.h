#pragma once

#include <string>

namespace tavimo::services {

// The translation service inside the app: started once on an ephemeral loopback port with the
// lessons of the assets folder (engine::Resources), stopped on Stop or at exit.
class EmbeddedTranslationServer {
public:
    // Starts the service on first call and returns its address; later calls return the same one.
    // Throws std::runtime_error when the lessons sheet cannot be read or no port can be bound.
    static std::string Start();
    static void Stop();
};

} // namespace tavimo::services
