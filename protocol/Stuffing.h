#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Appends the bytes as they go on the wire: a 0x02, 0x03 or 0x10 is preceded by the escape marker 0x10.
void AppendStuffed(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> bytes);
void AppendStuffed(std::vector<std::uint8_t> &out, std::uint8_t b);
