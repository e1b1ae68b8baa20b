/*
 * Turns marked-up text into visible characters, each with the style in force where it stands.
 * Parse walks the text once, asks TagLength whether a bracket opens a tag, and hands recognised
 * tag bodies to OpenTags, whose stacks and counter hold what is open. Strip runs the same parse
 * and keeps only the code points.
 */
#include "engine/ui/markup.h"

#include "engine/utf8.h"

namespace tavimo::engine::ui {
namespace {

bool IsHex(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Cutting each code point to a char loses nothing here, because Apply passes only hex digits.
std::string Narrow(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        out.push_back(static_cast<char>(c));
    return out;
}

bool IsColourTag(std::u32string_view body) {
    if (body.size() != 6 && body.size() != 8) return false;
    for (char32_t c : body) {
        if (!IsHex(c)) return false;
    }
    return true;
}

struct OpenTags {
    std::vector<Color> colours;
    int underline = 0;
    std::vector<std::string> links;

    CharStyle Style() const {
        CharStyle style;
        if (!colours.empty()) style.color = colours.back();
        style.underline = underline > 0;
        if (!links.empty()) style.link = links.back();
        return style;
    }

    void Apply(std::u32string_view body) {
        if (body == U"-") {
            if (!colours.empty()) colours.pop_back();
        } else if (body == U"u") {
            ++underline;
        } else if (body == U"/u") {
            if (underline > 0) --underline;
        } else if (body == U"/url") {
            if (!links.empty()) links.pop_back();
        } else if (body.starts_with(U"url=")) {
            std::u32string_view value = body.substr(4);
            std::string utf8;
            for (char32_t c : value)
                AppendUtf8(utf8, c);
            links.push_back(std::move(utf8));
        } else {
            // The dereference relies on TagLength having accepted the body: whatever reaches this
            // branch is six or eight hex digits.
            colours.push_back(*Color::FromHex(Narrow(body)));
        }
    }
};

} // namespace

std::size_t Markup::TagLength(std::u32string_view text, std::size_t at) {
    std::size_t close = text.find(U']', at + 1);
    if (close == std::u32string_view::npos) return 0;
    std::u32string_view body = text.substr(at + 1, close - at - 1);
    // An inner '[' makes the outer one ordinary text: in "[a[u]" the first bracket and the a are
    // shown, and [u] is then read as a tag at its own position.
    if (body.find(U'[') != std::u32string_view::npos) return 0;
    bool known = body == U"-" || body == U"u" || body == U"/u" || body == U"/url" ||
                 body.starts_with(U"url=") || IsColourTag(body);
    // The length counts both brackets: "[u]" at 0 closes at 2 and gives 3, from which Parse takes
    // the one-character body.
    return known ? close - at + 1 : 0;
}

std::vector<StyledChar> Markup::Parse(std::u32string_view text) {
    std::vector<StyledChar> out;
    OpenTags open;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == U'[') {
            if (std::size_t length = TagLength(text, i); length > 0) {
                open.Apply(text.substr(i + 1, length - 2));
                i += length;
                continue;
            }
        }
        out.push_back({text[i], static_cast<int>(i), open.Style()});
        ++i;
    }
    return out;
}

std::u32string Markup::Strip(std::u32string_view text) {
    std::u32string out;
    for (const StyledChar& c : Parse(text))
        out.push_back(c.codepoint);
    return out;
}

} // namespace tavimo::engine::ui
