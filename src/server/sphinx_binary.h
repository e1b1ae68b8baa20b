#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavimo::server {

// The opening the decoder's binary files share, its score logs and the model's matrices alike: a text
// header of "key value" lines from "s3" to "endhdr", then a byte order mark.
struct SphinxBinary {
    std::string_view header; // the lines before "endhdr"
    std::size_t body = 0;    // offset of the first byte after the mark
};

// Throws std::runtime_error, its message starting with `what`, when the header is missing, runs past
// a few kilobytes, or the mark is absent or of another byte order.
SphinxBinary OpenSphinxBinary(std::string_view bytes, const std::string& what);

} // namespace tavimo::server
