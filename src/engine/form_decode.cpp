/*
 * Splits a form body at "&" and at the first "=" of each piece, and only then unescapes names and
 * values, so an escaped "%26" or "%3D" stays data.
 */
#include "engine/form_decode.h"

#include "engine/hex_digit.h"

namespace tavimo::engine {
namespace {

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: for "%4", 0 + 2 >= 2 refuses it, while "%41"
            // passes and gives 4 * 16 + 1 = 65, "A".
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> FormDecode(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        // After the last piece this is size + 1, which ends the loop.
        start = end + 1;
        if (piece.empty()) continue;
        const std::size_t equals = piece.find('=');
        // Without "=", equals is npos and the whole piece becomes the name.
        std::optional<std::string> name = Unescape(piece.substr(0, equals));
        std::optional<std::string> value =
            Unescape(equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

} // namespace tavimo::engine
