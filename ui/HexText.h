#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// The rules every hexadecimal field follows: what may be typed, filling up, reading bytes, showing bytes.

// A character pair that is not hexadecimal.
class HexConversionError : public std::runtime_error {
public:
    explicit HexConversionError(const QString &pair);
};

// The typed character as the field takes it: a–f become capitals; backspace, tab, digits and A–F pass;
// anything else becomes 0, which drops it.
QChar FilterHexKey(QChar typed);

// Right-pads with "0" up to `length` characters; a longer text is returned unchanged.
QString PadZero(const QString &text, int length);

// The first `count` character pairs of the text as bytes, first pair first. Throws HexConversionError.
std::vector<std::uint8_t> PairsToBytes(const QString &text, int count);

// Two capital hexadecimal digits a byte, no separator.
QString HexRender(std::span<const std::uint8_t> bytes);
