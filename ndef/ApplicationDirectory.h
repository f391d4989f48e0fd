#pragma once

#include "ndef/Bytes.h"
#include "protocol/CommandSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// NDEF on a 1K sector card: the application directory (MAD1) in blocks 1 and 2 of sector 0 names the application
// of each other sector; the sectors of the NDEF application (03E1) hold the TLV blocks in their data blocks, one
// after the other. Both are read with public keys A.
namespace ApplicationDirectory {
inline constexpr std::size_t DataBlocksPerSector = Card14443::TrailerInSector;
inline constexpr std::size_t Size = 2 * Card14443::BlockSize; // blocks 1 and 2 of sector 0
// Each sector's identifier lies in two bytes, in the order it is written: 03 E1 for NDEF.
inline constexpr std::uint16_t NdefApplication = 0x03E1;
inline constexpr Card14443::Key DirectoryKeyA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
inline constexpr Card14443::Key NdefKeyA{0xD3, 0xF7, 0xD3, 0xF7, 0xD3, 0xF7};
// Sector 0's trailer ends its access bits with the general-purpose byte, whose bit 7 says the card holds a directory.
inline constexpr std::size_t GeneralPurposeByte = Card14443::AccessBitsOffset + Card14443::AccessBitsSize - 1;
inline constexpr std::uint8_t DirectoryAvailable = 0x80;

// Its check: CRC-8 with the polynomial x^8 + x^4 + x^3 + x^2 + 1 and the preset C7 (shifting to the left), over the
// info byte and the application identifiers as they lie in blocks 1 and 2.
std::uint8_t Crc(ByteView infoAndApplications);

struct Directory {
    std::uint8_t info = 0;
    std::array<std::uint16_t, Card14443::Sectors> applications{}; // by sector; sector 0 holds the directory
    // The sectors of the NDEF application, in order.
    std::vector<std::size_t> NdefSectors() const;
};

// Whether blocks 1 and 2 of sector 0 hold no directory: they are all zeros, or the general-purpose byte of sector 0's
// trailer, where it is known, says there is none and the check byte does not match either. A directory whose check
// byte matches is taken whatever that byte says.
bool Absent(ByteView blocks, std::optional<std::uint8_t> generalPurposeByte);

// Blocks 1 and 2 of sector 0, back to back. Throws NdefError when the check byte does not match; offsets
// count from the start of the card (block 1 starts at 16).
Directory Parse(ByteView blocks);
} // namespace ApplicationDirectory
