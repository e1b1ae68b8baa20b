#pragma once

namespace tavimo::engine {

// The value of one hexadecimal digit (either letter case), -1 for any other character.
int HexDigit(char c);

} // namespace tavimo::engine
