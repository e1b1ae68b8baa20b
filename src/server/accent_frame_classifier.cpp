/*
 * Loads and parses the classifier on demand and keeps it in a function-local static that later
 * calls share.
 */
#include "server/accent_frame_classifier.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/resources.h"

namespace tavimo::server {

const FrameClassifier* ShippedAccentFrameClassifier() {
    // Kept once read; a server made before the resources have a root tries again the next time.
    static std::mutex lock;
    static std::unique_ptr<const FrameClassifier> shipped;
    // Held through loading and parsing, so simultaneous first callers wait for one attempt instead
    // of each making their own.
    std::lock_guard<std::mutex> hold(lock);
    if (shipped) return shipped.get();
    const auto text = engine::Resources::Instance().LoadText("server/accent_frame_classifier");
    if (!text) {
        engine::LogWarning("VOICE SERVER: no accent frame classifier; sounds are heard by their leads alone");
        return nullptr;
    }
    try {
        // Assigned only after Parse returns, so a throw leaves it null and the next call tries,
        // and logs, again.
        shipped = std::make_unique<const FrameClassifier>(FrameClassifier::Parse(*text));
    } catch (const std::runtime_error& error) {
        engine::LogError(std::string("VOICE SERVER: ") + error.what() +
                         "; sounds are heard by their leads alone");
        return nullptr;
    }
    return shipped.get();
}

} // namespace tavimo::server
