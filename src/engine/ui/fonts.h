#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/text_layout.h"

typedef struct _TTF_Font TTF_Font;

namespace tavimo::engine::ui {

enum class FontWeight { Regular, Bold };

// The shipped system fonts through SDL2_ttf: Noto for Arabic, Devanagari and Japanese (CJK), DejaVu
// for everything else, each character drawn by the first face that has it. Layout measures at the
// design size and drawing renders at the pixel size, with the same faces, so text laid out without a
// window lands where a window draws it. Main thread only.
class FontLibrary {
public:
    static FontLibrary& Instance();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face that draws `codepoint` at `pixelSize` (at least 1). Throws std::runtime_error naming
    // the missing font packages when no face can be opened at all.
    TTF_Font* FontFor(char32_t codepoint, int pixelSize, FontWeight weight);

    // Layout metrics at `size` (layout units = pixels at scale 1). Without kerning: glyphs are drawn
    // one by one from their own bitmaps, whose pixel sizes round differently from the layout's, and
    // plain advances keep the letters evenly spaced at every scale.
    GlyphMetrics Measure(char32_t codepoint, int size, FontWeight weight);
    MeasureGlyph Measurer(int size, FontWeight weight);
    // The advance of a shaped unit (ShapedClusters) at `size`, shaped by the face of its first
    // character, as UiRenderer::DrawRun draws it.
    float MeasureRun(std::u32string_view run, int size, FontWeight weight);
    ui::MeasureRun RunMeasurer(int size, FontWeight weight);
    // Runs `shape` (a measure or a render of a shaped unit) with `font` shaping as the script of the
    // unit's first character.
    static void ShapeRun(TTF_Font* font, char32_t first, const std::function<void()>& shape);

private:
    FontLibrary();

    struct Face {
        std::string path;
        int index = 0;
        enum class Script { Any, Arabic, Devanagari, Cjk } script = Script::Any;
    };
    TTF_Font* Open(std::size_t face, int pixelSize, FontWeight weight);
    std::vector<std::size_t> Candidates(char32_t codepoint) const;

    std::vector<Face> regular_;
    std::vector<Face> bold_;
    std::map<std::tuple<std::size_t, int, FontWeight>, TTF_Font*> open_;
    std::map<std::tuple<char32_t, int, FontWeight>, std::pair<TTF_Font*, GlyphMetrics>> glyphs_;
    std::map<std::tuple<std::u32string, int, FontWeight>, float> runs_;
};

} // namespace tavimo::engine::ui
