#pragma once

#include "ndef/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// NDEF on a 1K sector card: the application directory (MAD1) in blocks 1 and 2 of sector 0 names the application
// of each other sector; the sectors of the NDEF application (03E1) hold the TLV blocks in their data blocks, one
// after the other. Both are read with public keys A.
namespace ApplicationDirectory {
inline constexpr std::size_t Sectors = 16;
inline constexpr std::size_t DataBlocksPerSector = 3;
inline constexpr std::size_t Size = 32; // blocks 1 and 2 of sector 0
inline constexpr std::uint16_t NdefApplication = 0x03E1;
inline constexpr std::array<std::uint8_t, 6> DirectoryKeyA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
inline constexpr std::array<std::uint8_t, 6> NdefKeyA{0xD3, 0xF7, 0xD3, 0xF7, 0xD3, 0xF7};

// Its check: CRC-8 with the polynomial x^8 + x^4 + x^3 + x^2 + 1 and the preset C7 (shifting to the left), over the
// info byte and the application identifiers, low byte first, as they lie in blocks 1 and 2.
std::uint8_t Crc(ByteView infoAndApplications);

struct Directory {
    std::uint8_t info = 0;
    std::array<std::uint16_t, Sectors> applications{}; // by sector; sector 0 holds the directory
    // The sectors of the NDEF application, in order.
    std::vector<std::size_t> NdefSectors() const;
};

// Blocks 1 and 2 of sector 0, back to back. Throws NdefError when the check byte does not match; offsets
// count from the start of the card (block 1 starts at 16).
Directory Parse(ByteView blocks);
} // namespace ApplicationDirectory
