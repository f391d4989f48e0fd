#include "board/HexBytes.h"

#include <charconv>

std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text) {
    constexpr int HexBase = 16;
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const char *pair = text.data() + i;
        std::uint8_t value = 0;
        const auto [end, error] = std::from_chars(pair, pair + 2, value, HexBase);
        if (error != std::errc{} || end != pair + 2)
            return std::nullopt;
        bytes.push_back(value);
    }
    return bytes;
}
