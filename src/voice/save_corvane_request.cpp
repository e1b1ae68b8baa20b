/*
 * Runs one speech verification session over a whole clip and writes the reply text to a file. The
 * outcome arrives through one of two callbacks, which set the error fields before they call
 * OnComplete.
 */
#include "voice/save_corvane_request.h"

#include "engine/safe_file.h"
#include "voice/corvane_request.h"

namespace MERAK::SRQ::VoiceRecognition {

SaveCorvaneRequest::SaveCorvaneRequest(std::filesystem::path fileName, std::string transcript,
                                       std::vector<float> clip)
    : fileName_(std::move(fileName)), transcript_(std::move(transcript)), clip_(std::move(clip)) {}

void SaveCorvaneRequest::Run() {
    auto session = CorvaneRequest::Create({transcript_}, Recognizer_Type::SPEECH_VERIFICATION);
    // The tool keeps this object until OnComplete; the session holds no reference back beyond that.
    session->OnCompleteText = [this](CorvaneRequest&, const std::string& text) {
        std::string error;
        // A failed write still leads to OnComplete, so the caller has to look at Error there.
        if (!tavimo::engine::WriteFileAtomically(fileName_, text, &error)) {
            Error = true;
            ErrorMessage = "cannot save " + fileName_.string() + ": " + error;
        }
        if (OnComplete) OnComplete(*this);
    };
    session->OnError = [this](CorvaneRequest&, const std::string& message) {
        Error = true;
        ErrorMessage = message;
        if (OnComplete) OnComplete(*this);
    };
    // Both handlers are in place before the session starts, so no outcome can arrive without one.
    session->Start();
    session->SendData(clip_);
    session->End();
}

}  // namespace MERAK::SRQ::VoiceRecognition
