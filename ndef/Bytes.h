#pragma once

#include "protocol/HexBytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline Bytes BytesOf(const std::string &text) {
    return {text.begin(), text.end()};
}

inline std::string TextOf(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

inline std::string HexByte(std::uint8_t byte) {
    return HexDigits(std::span(&byte, 1));
}
