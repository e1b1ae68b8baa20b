#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// Types a demonstration phrase into the label on its object, one character every `textSpeed`
// seconds with a "|" caret, restarting whenever it is shown, then dispatches
// "DEMO_CUSTOM_INPUT_COMPLETE" once. The phrase follows "sheet.configs.custom_input_demo".
class DemoCustomInputView : public Common::Views::DataView {
public:
    std::string testString = "Blah blah blah";
    float textSpeed = 0.1f;

protected:
    void OnBound() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void OnPhrase(const std::string& phrase) { testString = phrase; }
    void Show(const std::string& text);

    float timer_ = 0;
    std::size_t shown_ = 0; // code points shown
    bool completed_ = false;
};

} // namespace MERAK::LQ::views
