#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavimo::nrbf {

// A fast reader for the graphs that hold nothing but texts: a string, a one-dimensional array of
// strings, or a List<string>, each in the record layout that both the platform's serializer and
// WriteGraph give it. Scans of a column store read one such graph per row, and building objects
// for each of them costs far more than the bytes do. The decoder recognises only those exact
// layouts; every other graph, including other well-formed forms of the same values, is left to
// ReadGraph, which reads every form of the format and names what is wrong with a bad one. Once
// its buffers have grown to the largest graph seen, decoding allocates nothing.
class TextGraphDecoder {
public:
    enum class Shape { Text, TextArray, TextList };
    enum class Result {
        Decoded,   // one of the three graphs; shape() and texts() describe it
        Other,     // some other graph, or bytes that are no graph: use ReadGraph
        Truncated, // the bytes end inside what could be such a graph
    };

    // Decodes the graph at the start of `bytes`; bytes after its end record are ignored.
    Result Decode(std::span<const uint8_t> bytes);

    Shape shape() const { return shape_; }
    // The texts in order (a string is one text; a list holds its first _size items). A null
    // element is an empty text. The views point into the decoded bytes.
    std::span<const std::string_view> texts() const { return {texts_.data(), count_}; }
    // How many bytes the graph took, end record included.
    size_t length() const { return length_; }

private:
    Shape shape_ = Shape::Text;
    std::vector<std::string_view> texts_; // grows, never shrinks; the first count_ are in use
    size_t count_ = 0;
    size_t length_ = 0;
};

} // namespace tavimo::nrbf
