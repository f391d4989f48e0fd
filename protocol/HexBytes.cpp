#include "protocol/HexBytes.h"

namespace {
std::optional<std::uint8_t> DigitValue(char c) {
    constexpr std::uint8_t Ten = 10;
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + Ten);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + Ten);
    return std::nullopt;
}
} // namespace

std::optional<std::uint8_t> ByteFromHexPair(char high, char low) {
    const auto h = DigitValue(high);
    const auto l = DigitValue(low);
    if (!h || !l)
        return std::nullopt;
    return static_cast<std::uint8_t>(*h << 4 | *l);
}

std::string HexDigits(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text.push_back(Digits[b >> 4]);
        text.push_back(Digits[b & 0x0F]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto byte = ByteFromHexPair(text[i], text[i + 1]);
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
    }
    return bytes;
}
