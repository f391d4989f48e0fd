#pragma once

#include <QByteArray>

#include <cstdint>
#include <span>
#include <vector>

// Bytes written as hexadecimal text, blanks allowed: Bytes("02 0D A4").
inline std::vector<std::uint8_t> Bytes(const char *hex) {
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}

// Bytes as capital hexadecimal text, blank separated, so that a failed comparison shows them readably.
inline QByteArray Hex(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper();
}
