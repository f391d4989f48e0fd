#include "protocol/Checksum.h"

std::uint8_t XorChecksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes)
        sum ^= b;
    return sum;
}
