#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/geometry.h"

namespace tavimo::engine::ui {

// The look of one visible character of a label.
struct CharStyle {
    std::optional<Color> color; // from the innermost open colour tag; none: the label's own colour
    bool underline = false;
    std::optional<std::string> link; // value of the innermost open [url=...]
};

// One visible character of marked-up text, with its position in the text (code points, tags
// counted).
struct StyledChar {
    char32_t codepoint = 0;
    int index = 0;
    CharStyle style;
};

// A label's inline mark-up, read in stored order:
//   [RRGGBB] or [RRGGBBAA]  colour until the matching [-] (colours nest)
//   [u] ... [/u]            underline
//   [url=VALUE] ... [/url]  a link whose value is VALUE (links nest; the innermost counts)
// A bracket that is not one of these tags is ordinary text, so "[3]" and "[" show as typed. Closing
// tags without an open one are dropped.
class Markup {
public:
    // Splits the code points of `text` into visible characters and tags.
    static std::vector<StyledChar> Parse(std::u32string_view text);
    // The text without its tags.
    static std::u32string Strip(std::u32string_view text);

private:
    // The length of the tag starting at `at` ('['), 0 when it is not a tag.
    static std::size_t TagLength(std::u32string_view text, std::size_t at);
};

} // namespace tavimo::engine::ui
