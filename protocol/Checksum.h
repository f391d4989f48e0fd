#pragma once

#include <cstdint>
#include <span>

// The XOR of all bytes: a frame's CHK makes the XOR of LEN through CHK zero.
std::uint8_t XorChecksum(std::span<const std::uint8_t> bytes);
