#pragma once

#include <nlohmann/json.hpp>

#include "engine/ui/geometry.h"

namespace tavimo::engine::ui {

// Registers every widget type of the toolkit with the component registry, with its scene fields:
//   Widget (base of the drawn ones): rect [x, y, w, h], position [x, y], size [w, h], color "#RRGGBB[AA]",
//     alpha, depth, offset [x, y]
//   Sprite: shape ("Rectangle", "Disc"), radius, fill, gradient, outlineWidth, outlineColor, glow, glowColor
//   Label: text, fontSize, fontScale, bold, align ("Left", "Center", "Right"), valign ("Top", "Middle",
//     "Bottom"), lineSpacing, overflow ("Clamp", "ResizeHeight", "ResizeFreely", "Shrink")
//   Texture: image; Panel: clipping, clipOffset; UiRoot: clearColor
//   Button: pressedColor; InputField: value, placeholder, placeholderObject, characterLimit; ScrollView;
//   Grid: cellHeight,
//     cellWidth, columns; Anchor: left, right, top, bottom, centerX, centerY (each [fraction, offset])
//   Tween: the motion fields (alphaFrom, alphaTo, offsetFrom, offsetTo, colorFrom, colorTo), duration,
//     delay, style ("Once", "Loop", "PingPong"), ease, playOnEnable
//   Animation: clips {NAME: {length, motion fields...}}
void RegisterUiComponents();

// A colour field's value ("#RRGGBB" or "#RRGGBBAA"); throws SceneError otherwise.
Color ColorValue(const nlohmann::json& value);

} // namespace tavimo::engine::ui
