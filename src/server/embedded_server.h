#pragma once

#include <string>

namespace tavimo::server {

// The voice server inside the app: started once on an ephemeral loopback port with the app's own
// lexicon, stopped when the process exits.
class EmbeddedServer {
public:
    // Starts the server on first call and returns its base URL ("http://127.0.0.1:PORT"), valid at
    // once; later calls return the same URL. The lexicon and the model load in the background and
    // requests wait for them. Throws std::runtime_error when no loopback port can be bound.
    static std::string Start();
    // Stops it early (tests); Start may be called again afterwards.
    static void Stop();
};

} // namespace tavimo::server
