#pragma once

#include <cstdint>

// The board's whole command set.
namespace Cmd {
inline constexpr std::uint8_t Connect = 0xA0;
inline constexpr std::uint8_t ReadSerial14443 = 0xA1;
inline constexpr std::uint8_t ReadBlock14443 = 0xA2;
inline constexpr std::uint8_t WriteBlock14443 = 0xA3;
inline constexpr std::uint8_t ReadSerial15693 = 0xA4;
inline constexpr std::uint8_t ReadBlocks15693 = 0xA5;
inline constexpr std::uint8_t WriteBlock15693 = 0xA6;
inline constexpr std::uint8_t TagInfo15693 = 0xA7;
} // namespace Cmd

namespace Status {
inline constexpr std::uint8_t Ok = 0x00;
// To a tag read (A5): the run asks for more blocks than the board reads at once. The only failure status whose
// meaning the host relies on: it asks for shorter runs.
inline constexpr std::uint8_t TooManyBlocks = 0x09;
// The host's own code for a reply that arrived damaged.
inline constexpr std::uint8_t Damaged = 0xFE;
} // namespace Status
