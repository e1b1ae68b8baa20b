#pragma once

#include <string>

namespace tavimo::server {

// The voice server inside the app: started once on an ephemeral loopback port with the app's own
// lexicon, stopped when the process exits.
class EmbeddedServer {
public:
    // Starts the server on first call and returns its base URL ("http://127.0.0.1:PORT"); later
    // calls return the same URL. Throws std::runtime_error when the model cannot be loaded.
    static std::string Start();
    // Stops it early (tests); Start may be called again afterwards.
    static void Stop();
};

} // namespace tavimo::server
