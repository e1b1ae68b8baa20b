/*
 * Turns the bytes at a heap address into texts, trying the decoder on a small window first, on a
 * wider one if the value was cut off, and the general reader last. Texts builds on TextViews and
 * copies the views into strings, while Text accepts a single text only.
 */
#include "content/fast_db_heap_texts.h"

#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

bool FastDBHeapTexts::Decode(FastDBHeapSource& source, int64_t address) {
    Decoder::Result result = decoder_.Decode(source.HeapWindow(address, kFirstWindow));
    // Other failures are not retried, as more bytes only help a value that was cut off.
    if (result == Decoder::Result::Truncated)
        result = decoder_.Decode(source.HeapWindow(address, kWideWindow));
    return result == Decoder::Result::Decoded;
}

std::optional<std::span<const std::string_view>>
FastDBHeapTexts::OtherTextViews(Decoder::Result first, FastDBHeapSource& source, int64_t address) {
    if (first == Decoder::Result::Truncated) first = decoder_.Decode(source.HeapWindow(address, kWideWindow));
    if (first == Decoder::Result::Decoded) {
        // A lone text decodes too, but it is no list, so the caller gets no value.
        if (decoder_.shape() == Decoder::Shape::Text) return std::nullopt;
        return decoder_.texts();
    }
    std::optional<std::vector<std::string>> texts = HeapTexts(source.HeapValue(address));
    if (!texts) return std::nullopt;
    // The views point into read_texts_, so the texts must be in place before the views are taken.
    read_texts_ = std::move(*texts);
    read_views_.assign(read_texts_.begin(), read_texts_.end());
    return std::span<const std::string_view>(read_views_);
}

bool FastDBHeapTexts::Texts(FastDBHeapSource& source, int64_t address, std::vector<std::string>& into) {
    const auto texts = TextViews(source, address);
    if (!texts) {
        into.clear();
        return false;
    }
    into.resize(texts->size());
    for (size_t i = 0; i < texts->size(); ++i)
        into[i].assign((*texts)[i]);
    return true;
}

std::optional<std::string> FastDBHeapTexts::Text(FastDBHeapSource& source, int64_t address) {
    if (address == 0) return std::nullopt;
    if (Decode(source, address)) {
        if (decoder_.shape() != Decoder::Shape::Text) return std::nullopt;
        return std::string(decoder_.texts().front());
    }
    return HeapText(source.HeapValue(address));
}

} // namespace MERAK::LQ::Content
