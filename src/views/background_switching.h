#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace MERAK::LQ::views {

// Moves a background variable through a fixed list of names every `holdTime` seconds, wrapping; it
// publishes the current name at start. `position` is shared by every switcher of the same list, so a
// screen that builds its own switcher carries on where the last one was.
class BackgroundSwitching : public tavimo::engine::Component {
public:
    float holdTime;

protected:
    BackgroundSwitching(std::string variable, const std::vector<std::string>& names, std::size_t& position,
                        float hold);
    void OnStart() override;
    void OnFrame() override;

private:
    void Publish();
    std::string variable_;
    const std::vector<std::string>& names_;
    std::size_t& position_;
    float held_ = 0;
};

} // namespace MERAK::LQ::views
