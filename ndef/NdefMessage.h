#pragma once

#include "ndef/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One record of an NDEF message: its type name format (TNF), type, identifier and payload. A chunked record is
// read as one, its payload put together from its chunks.
struct NdefRecord {
    enum Tnf : std::uint8_t {
        Empty = 0,
        WellKnown = 1,
        Media = 2,
        AbsoluteUri = 3,
        External = 4,
        Unknown = 5,
        Unchanged = 6,
        Reserved = 7,
    };

    std::uint8_t tnf = Empty;
    Bytes type = {};
    Bytes id = {};
    Bytes payload = {};
    std::size_t offset = 0;        // of its header, from the start of the memory
    std::size_t payloadOffset = 0; // of its (first chunk's) payload
    std::size_t chunks = 1;

    bool operator==(const NdefRecord &other) const {
        return tnf == other.tnf && type == other.type && id == other.id && payload == other.payload;
    }
};

namespace NdefMessage {
// The header byte's flags.
inline constexpr std::uint8_t MessageBegin = 0x80;
inline constexpr std::uint8_t MessageEnd = 0x40;
inline constexpr std::uint8_t Chunk = 0x20;
inline constexpr std::uint8_t ShortRecord = 0x10;
inline constexpr std::uint8_t IdLength = 0x08;
inline constexpr std::uint8_t TnfMask = 0x07;

// The records of the message at `offset` of the memory. Throws NdefError, with the offset in the memory, for
// bytes that are not a whole message.
std::vector<NdefRecord> Parse(ByteView message, std::size_t offset = 0);

// The message of the records, first to last: short records where the payload is under 256 bytes, none chunked.
Bytes Encode(const std::vector<NdefRecord> &records);
} // namespace NdefMessage
