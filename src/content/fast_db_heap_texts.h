#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/text_graph_decoder.h"
#include "nrbf/value.h"

namespace MERAK::LQ::Content {

// Where a back end reads its heap values from. Addresses passed in lie inside the file.
class FastDBHeapSource {
public:
    virtual ~FastDBHeapSource() = default;
    // The bytes from `address` on that are at hand, at least `want` of them unless the file ends
    // first; valid until the next call.
    virtual std::span<const uint8_t> HeapWindow(int64_t address, size_t want) = 0;
    // The whole value at `address`, read by the general graph reader (FormatError when the bytes
    // there are no value).
    virtual tavimo::nrbf::Value HeapValue(int64_t address) = 0;
};

// The typed text reads of heap values for both back ends. The texts, arrays and lists of texts
// the store holds are decoded straight from the bytes; a value in any other form, such as one a
// peer wrote differently, goes through the general reader, so every readable file still reads.
// An address of 0 is a slot never written: it points at the metadata and holds no text.
class FastDBHeapTexts {
public:
    // The texts of an array or list of texts into `into`, reusing its storage (null entries read
    // as empty texts); false, with `into` emptied, for any other value.
    bool Texts(FastDBHeapSource& source, int64_t address, std::vector<std::string>& into);
    // The same texts as views, copying nothing when the value is in a form the decoder knows;
    // no value for anything else. The views stay valid until the next call on this object or on
    // the source. Inline for the common case, a list the first window holds, so that a back end
    // that is final calls its window without a virtual call.
    std::optional<std::span<const std::string_view>> TextViews(FastDBHeapSource& source, int64_t address) {
        if (address == 0) return std::nullopt;
        const Decoder::Result first = decoder_.Decode(source.HeapWindow(address, kFirstWindow));
        if (first == Decoder::Result::Decoded && decoder_.shape() != Decoder::Shape::Text)
            return decoder_.texts();
        return OtherTextViews(first, source, address);
    }
    // The value if it is a text.
    std::optional<std::string> Text(FastDBHeapSource& source, int64_t address);

private:
    using Decoder = tavimo::nrbf::TextGraphDecoder;
    // Most heap values are a few hundred bytes; a longer one gets a second, wider window.
    static constexpr size_t kFirstWindow = 1024;
    static constexpr size_t kWideWindow = 64 * 1024;

    bool Decode(FastDBHeapSource& source, int64_t address);
    // TextViews for a value the first window did not show as a list or array: a text, one longer
    // than the window, or one in a form only the general reader reads.
    std::optional<std::span<const std::string_view>>
    OtherTextViews(Decoder::Result first, FastDBHeapSource& source, int64_t address);

    tavimo::nrbf::TextGraphDecoder decoder_;
    // A value only the general reader could read, held for the views onto it.
    std::vector<std::string> read_texts_;
    std::vector<std::string_view> read_views_;
};

} // namespace MERAK::LQ::Content
