#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "views/data_listener.h"

namespace MERAK::LQ::views {

// A still-image background that follows "runtime.still_background": the clip of that name (the
// first clip when none matches) is shown by the texture `front`, cross-faded over `crossfade`
// seconds from the previous image, which the texture `back` holds meanwhile. The first image, and
// any change while hidden, shows at once.
class StillBackgrounds : public Common::Views::DataView {
public:
    std::string front;
    std::string back;
    std::vector<std::pair<std::string, std::string>> clips; // name -> image asset
    float crossfade = 0.8f;

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnBackground(const std::string& name);
    float fade_ = -1; // seconds into the cross-fade; -1 when none runs
    bool shownOnce_ = false;
};

// Moves "runtime.still_background" through "default", "vegas", "house", "airport", "cloth", "gas",
// "govOffice", "hotel", "vegas2" every `holdTime` seconds, wrapping; the position is shared by every
// switcher.
class StillBackgroundsSwitching : public tavimo::engine::Component {
public:
    float holdTime = 30;

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void Publish();
    float held_ = 0;
};

} // namespace MERAK::LQ::views
