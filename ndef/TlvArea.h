#pragma once

#include "ndef/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The TLV blocks that follow a capability container (or fill a card's NDEF sectors): NULL (00, a single byte),
// an NDEF message (03), proprietary data (FD) and the terminator (FE, a single byte). A length is one byte, or FF
// and two more from 255 on.
namespace Tlv {
inline constexpr std::uint8_t Null = 0x00;
inline constexpr std::uint8_t NdefMessage = 0x03;
inline constexpr std::uint8_t Proprietary = 0xFD;
inline constexpr std::uint8_t Terminator = 0xFE;
inline constexpr std::uint8_t LongLength = 0xFF;
inline constexpr std::size_t MaxShortLength = 0xFE;
inline constexpr std::size_t MaxLength = 0xFFFE;

// Type and length bytes of a TLV whose value has that many bytes.
Bytes Header(std::uint8_t type, std::size_t length);

struct Block {
    std::uint8_t type;
    std::size_t offset;      // of its type byte
    std::size_t valueOffset; // of its first value byte
    std::size_t length;
};

// What a walk through the TLV blocks found. Offsets count from the start of the memory.
struct Walk {
    // More bytes needed than were given: how many from the start of the memory, never past the area's end.
    std::size_t needed = 0;
    std::optional<Block> ndef = {};             // the first NDEF message, whose value is within the bytes given
    std::optional<std::size_t> terminator = {}; // reached before any NDEF message
    // Neither found before the area's end: where the last TLV ends, before the NULL padding that follows it (the
    // area's start where there is none).
    std::size_t afterLast = 0;
};

// Walks the blocks of the area [areaStart, areaEnd) as far as the first NDEF message, the terminator or the
// area's end. `known` holds the memory's first bytes; when the walk needs more it says how many. Throws
// NdefError for a block that runs past the area's end.
Walk WalkArea(ByteView known, std::size_t areaStart, std::size_t areaEnd);
} // namespace Tlv
