#pragma once

#include "protocol/HexBytes.h"

#include <QString>

#include <cstdint>
#include <span>

// Bytes as capital hexadecimal digits without blanks, as the window shows them.
inline QString HexText(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(HexDigits(bytes));
}
