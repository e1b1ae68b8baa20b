#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/texture.h"
#include "views/data_listener.h"

namespace MERAK::LQ::views {

// A background that follows a text variable: the clip of that name (the first clip when none
// matches) goes on the texture `front`, which fades in over `crossfade` seconds while the texture
// `back` holds what was shown before. The first clip, and any change while hidden, shows at once.
// What a clip is (a still image, a film) is the subclass's.
class CrossFadingBackgrounds : public Common::Views::DataView {
public:
    std::string front;
    std::string back;
    std::vector<std::pair<std::string, std::string>> clips; // name -> asset
    float crossfade = 0.8f;

protected:
    explicit CrossFadingBackgrounds(std::string variable) : variable_(std::move(variable)) {}
    void OnBound() override;
    void OnFrame() override;

    // Puts `asset` on `frontTexture`; unless `atOnce`, `backTexture` takes over what the front showed.
    // False when the front shows that asset already, or cannot show it.
    virtual bool Present(const std::string& asset, tavimo::engine::ui::Texture& frontTexture,
                         tavimo::engine::ui::Texture* backTexture, bool atOnce) = 0;
    // The front has faded in and covers the back.
    virtual void OnFaded() {}

private:
    void OnBackground(const std::string& name);
    std::string variable_;
    float fade_ = -1; // seconds into the cross-fade; -1 when none runs
    bool shownOnce_ = false;
};

} // namespace MERAK::LQ::views
