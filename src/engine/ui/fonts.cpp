/*
 * Picks, opens and caches the fonts that draw each character, and measures text with them. A
 * request tries the faces for the character's script first, then the others, and takes the first
 * that has the glyph. Opened fonts, glyph metrics and widths of shaped runs are each kept in a map
 * for the life of the library. Fonts stay open until the destructor, so the pointers handed out
 * and stored beside the metrics stay valid until then. The measuring functions given to layout
 * lead back into the same maps.
 */
#include "engine/ui/fonts.h"

#include <filesystem>
#include <stdexcept>

#include <SDL_ttf.h>

#include "engine/log.h"
#include "engine/utf8.h"

namespace tavimo::engine::ui {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kNoto = "/usr/share/fonts/truetype/noto/";
constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/";

bool IsArabic(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool IsDevanagari(char32_t c) {
    return (c >= 0x0900 && c <= 0x097F) || (c >= 0xA8E0 && c <= 0xA8FF);
}
bool IsCjk(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() {
    using Script = Face::Script;
    regular_ = {{std::string(kDejaVu) + "DejaVuSans.ttf", 0, Script::Any},
                {std::string(kNoto) + "NotoSansArabicUI-Regular.ttf", 0, Script::Arabic},
                {std::string(kNoto) + "NotoSansDevanagariUI-Regular.ttf", 0, Script::Devanagari},
                {std::string(kNotoCjk) + "NotoSansCJK-Regular.ttc", 0, Script::Cjk},
                {std::string(kNoto) + "NotoSans-Regular.ttf", 0, Script::Any}};
    bold_ = {{std::string(kDejaVu) + "DejaVuSans-Bold.ttf", 0, Script::Any},
             {std::string(kNoto) + "NotoSansArabicUI-Bold.ttf", 0, Script::Arabic},
             {std::string(kNoto) + "NotoSansDevanagariUI-Bold.ttf", 0, Script::Devanagari},
             {std::string(kNotoCjk) + "NotoSansCJK-Bold.ttc", 0, Script::Cjk},
             {std::string(kNoto) + "NotoSans-Bold.ttf", 0, Script::Any}};
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        throw std::runtime_error(std::string("cannot start the font renderer: ") + TTF_GetError());
    }
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : open_) {
        if (font != nullptr) TTF_CloseFont(font);
    }
}

// Finds the font in open_ or opens it. A failure is stored as null, so a missing or unreadable
// file is tried once per face, size and weight, and a failed open is logged once for each instead
// of on every character.
TTF_Font* FontLibrary::Open(std::size_t face, int pixelSize, FontWeight weight) {
    auto key = std::make_tuple(face, pixelSize, weight);
    if (auto found = open_.find(key); found != open_.end()) return found->second;
    // The index comes from Candidates, which reads only regular_, so both lists must hold the same
    // scripts in the same order.
    const Face& f = (weight == FontWeight::Bold ? bold_ : regular_)[face];
    TTF_Font* font = nullptr;
    if (std::filesystem::exists(f.path)) {
        font = TTF_OpenFontIndex(f.path.c_str(), pixelSize, f.index);
        if (font == nullptr)
            LogWarning("UI: cannot open the font " + f.path + ": " + TTF_GetError());
        else
            TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    open_[key] = font;
    return font;
}

// Lists face indexes, those for the character's script first and the rest behind them, each group
// in table order. An Arabic letter gives 1, 0, 2, 3, 4 and a Latin one 0, 4, 1, 2, 3.
std::vector<std::size_t> FontLibrary::Candidates(char32_t codepoint) const {
    using Script = Face::Script;
    Script wanted = IsArabic(codepoint)       ? Script::Arabic
                    : IsDevanagari(codepoint) ? Script::Devanagari
                    : IsCjk(codepoint)        ? Script::Cjk
                                              : Script::Any;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < regular_.size(); ++i) {
        if (regular_[i].script == wanted) order.push_back(i);
    }
    for (std::size_t i = 0; i < regular_.size(); ++i) {
        if (regular_[i].script != wanted) order.push_back(i);
    }
    return order;
}

TTF_Font* FontLibrary::FontFor(char32_t codepoint, int pixelSize, FontWeight weight) {
    pixelSize = std::max(1, pixelSize);
    TTF_Font* fallback = nullptr;
    for (std::size_t face : Candidates(codepoint)) {
        TTF_Font* font = Open(face, pixelSize, weight);
        if (font == nullptr) continue;
        // The first font that opens is kept as the answer for a character that no face has.
        if (fallback == nullptr) fallback = font;
        if (TTF_GlyphIsProvided32(font, codepoint)) return font;
    }
    if (fallback == nullptr) {
        throw std::runtime_error("no font can be opened: install fonts-dejavu-core, fonts-noto-core and "
                                 "fonts-noto-cjk");
    }
    return fallback;
}

GlyphMetrics FontLibrary::Measure(char32_t codepoint, int size, FontWeight weight) {
    size = std::max(1, size);
    auto key = std::make_tuple(codepoint, size, weight);
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) {
        TTF_Font* font = FontFor(codepoint, size, weight);
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0) advance = 0;
        // SDL_ttf gives the descent as a negative number for what lies below the baseline, so the
        // sign is turned to store a distance.
        GlyphMetrics metrics{static_cast<float>(advance), static_cast<float>(TTF_FontAscent(font)),
                             static_cast<float>(-TTF_FontDescent(font))};
        found = glyphs_.emplace(key, std::make_pair(font, metrics)).first;
    }
    return found->second.second;
}

float FontLibrary::MeasureRun(std::u32string_view run, int size, FontWeight weight) {
    if (run.empty()) return 0;
    size = std::max(1, size);
    // The key owns a copy of the run, as the view may point at text that is gone by the next call.
    auto key = std::make_tuple(std::u32string(run), size, weight);
    auto found = runs_.find(key);
    if (found == runs_.end()) {
        int width = 0, height = 0;
        // One face serves the whole run, chosen by its first character alone, so the shaper sees
        // the unit in one piece.
        TTF_Font* font = FontFor(run.front(), size, weight);
        ShapeRun(font, run.front(), [&] {
            if (TTF_SizeUTF8(font, EncodeUtf8(run).c_str(), &width, &height) != 0) width = 0;
        });
        found = runs_.emplace(key, static_cast<float>(width)).first;
    }
    return found->second;
}

// The script is a setting of the font object, which open_ shares among callers, so it is set just
// around the call.
void FontLibrary::ShapeRun(TTF_Font* font, char32_t first, const std::function<void()>& shape) {
    bool devanagari = IsDevanagari(first);
    if (devanagari) TTF_SetFontScriptName(font, "Deva");
    shape();
    // Single glyphs go through the same shaper: without a script an orphan sign keeps its own form
    // instead of gaining a placeholder circle.
    if (devanagari) TTF_SetFontScriptName(font, "Zzzz");
}

// The returned function holds a plain pointer to the library, which works because the one instance
// is a static that lives until the program exits.
ui::MeasureRun FontLibrary::RunMeasurer(int size, FontWeight weight) {
    return [this, size, weight](std::u32string_view run) { return MeasureRun(run, size, weight); };
}

MeasureGlyph FontLibrary::Measurer(int size, FontWeight weight) {
    return [this, size, weight](char32_t codepoint) { return Measure(codepoint, size, weight); };
}

} // namespace tavimo::engine::ui
