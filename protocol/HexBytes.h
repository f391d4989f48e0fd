#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The byte written as two hexadecimal digits, upper or lower case, high digit first; nothing when either
// character is not a hexadecimal digit.
std::optional<std::uint8_t> ByteFromHexPair(char high, char low);

// The bytes written as pairs of hexadecimal digits, first pair first ("E004" gives E0 04); nothing when
// the text has an odd length or a character that is not a hexadecimal digit.
std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text);

// Two capital hexadecimal digits a byte, no separator: the form in which every tool shows bytes.
std::string HexDigits(std::span<const std::uint8_t> bytes);
