#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::Common::Views {

// Runs a command line when the button on its object fires: expanded as an expression through the
// view's provider, then run in a new shell.
class ButtonCommandView : public DataView {
public:
    // Which event of the button runs the command.
    enum class Trigger { Click, Press, Release };

    std::string command;

protected:
    void OnBound() override;
    void OnDestroy() override;
    virtual Trigger When() const = 0;

private:
    void Run();
    int handle_ = 0;
};

// On click.
class CommandView : public ButtonCommandView {
protected:
    Trigger When() const override { return Trigger::Click; }
};

// When the button goes down.
class ButtonPressView : public ButtonCommandView {
protected:
    Trigger When() const override { return Trigger::Press; }
};

// When the button comes up.
class ButtonReleaseView : public ButtonCommandView {
protected:
    Trigger When() const override { return Trigger::Release; }
};

} // namespace MERAK::Common::Views
