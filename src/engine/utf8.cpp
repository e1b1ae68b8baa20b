/*
 * Converts between UTF-8 bytes and code points, with DecodeOne as the one judge of what is well
 * formed. Validation stops at its first refusal, while decoding puts a replacement there and goes
 * on. Damaged text that is decoded and encoded again is therefore valid UTF-8, but not the same
 * bytes.
 */
#include "engine/utf8.h"

namespace tavimo::engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the sequence at `i`: its code point and length, or length 0 when it is malformed.
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& code) {
    // The index must lie inside the text. On a return of 0 the code may hold a partial value, so
    // callers look at the length first.
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        code = byte;
        return 1;
    }
    std::size_t length = 0;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    char32_t least = 0;
    if ((byte & 0xE0) == 0xC0) {
        length = 2;
        code = byte & 0x1F;
        least = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3;
        code = byte & 0x0F;
        least = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4;
        code = byte & 0x07;
        least = 0x10000;
    } else {
        // A continuation byte without a lead byte, or a byte from F8 up, starts nothing.
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = DecodeOne(text, i, code);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    // There are never more code points than bytes, so this one reservation is enough.
    out.reserve(text.size());
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = DecodeOne(text, i, code);
        out.push_back(length == 0 ? kReplacement : code);
        // After a failure only one byte is skipped, so E2 82 41 gives two replacements and then
        // the letter A.
        i += length == 0 ? 1 : length;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t code) {
    // Replacing first means the branches below meet only encodable values.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    // A lower bound, exact for pure ASCII; the string grows for longer forms.
    out.reserve(text.size());
    for (char32_t code : text)
        AppendUtf8(out, code);
    return out;
}

} // namespace tavimo::engine
