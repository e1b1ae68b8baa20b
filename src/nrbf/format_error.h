#pragma once

#include <stdexcept>
#include <string>

namespace tavimo::nrbf {

// Bytes that are not a well-formed object graph: the message says what is wrong and where.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tavimo::nrbf
