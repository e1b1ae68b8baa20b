#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MERAK::SRQ::VoiceRecognition {

class CorvaneRequest;

// For content tools: judges one whole clip against one transcript and saves the server's raw result
// text to a file. Needs an active frame loop.
class SaveCorvaneRequest {
public:
    SaveCorvaneRequest(std::filesystem::path fileName, std::string transcript, std::vector<float> clip);

    // Called once, after the file is written or the session failed.
    std::function<void(SaveCorvaneRequest&)> OnComplete;

    // Starts the session with the whole clip as one chunk and ends it.
    void Run();

    bool Error = false;
    std::string ErrorMessage;
    std::string Id;  // free for the caller

private:
    std::filesystem::path fileName_;
    std::string transcript_;
    std::vector<float> clip_;
};

}  // namespace MERAK::SRQ::VoiceRecognition
