#pragma once

#include <optional>
#include <string>

#include "views/data_listener.h"

namespace MERAK::Common::Views {

// Mirrors the input field on its object into the text variable `target`: every change of the text
// sets it. Enter presses (and clicks) the submit button when there is one, else moves the focus to
// the next input; so does the tab key. The input event named `target` focuses the field (SELECT) or
// empties it (RESET). `SubmitButton` and `nextInput` are object paths from this object.
class InputView : public DataView {
public:
    std::string target;
    std::string SubmitButton;
    std::string nextInput;

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnEvent(const Model::Value& data);
    void OnText(const std::string& text);
    void FocusNext();

    // A change made while the input event is being heard cannot write the store at once (no writes
    // from within a listener): it is written on the next frame.
    bool inEvent_ = false;
    std::optional<std::string> pending_;
};

} // namespace MERAK::Common::Views
