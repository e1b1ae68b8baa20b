#pragma once

#include <string>

#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

// A still image of the assets ("Backgrounds/vegas" names "Backgrounds/vegas.png" or ".jpg"),
// stretched over its box and tinted by the widget's colour. An image that cannot be loaded draws
// nothing.
class Texture : public Widget {
public:
    const std::string& Image() const { return image_; }
    void SetImage(std::string name) { image_ = std::move(name); }

    // The image's size in pixels, read from its file once; 0 x 0 when it cannot be read.
    Point ImageSize();

    void Draw(UiRenderer& renderer, const Rect& world) override;
    std::string Describe() override { return "texture " + image_; }

private:
    std::string image_;
    std::string measured_;
    Point size_;
};

} // namespace tavimo::engine::ui
