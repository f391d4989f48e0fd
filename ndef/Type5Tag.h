#pragma once

#include "ndef/CapabilityContainer.h"
#include "ndef/NdefMessage.h"
#include "ndef/TlvArea.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// NDEF on an ISO15693 tag: the capability container in its first block, the TLV blocks after it.
namespace Type5Tag {
// One block to write, with the content it must read back.
struct BlockWrite {
    std::size_t block;
    Bytes data;
};

// What the tag's first bytes say: its container, and where the walk through the TLV blocks got. Offsets count
// from the start of the memory.
struct Contents {
    CapabilityContainer cc;
    Tlv::Walk walk;
    std::size_t areaEnd; // the container's memory size, or the memory's where that is smaller

    std::size_t AreaStart() const { return cc.size; }
};

// Nothing when the memory holds no container; otherwise the walk as far as the bytes known allow, the area's
// end taken as the smaller of the container's and the memory's size. Throws NdefError for malformed bytes.
std::optional<Contents> Read(ByteView known, std::size_t memoryBytes);
// The same, reading the memory as the walk goes: `readMore(bytes)` appends to `known` the memory's bytes up to at
// least that many from the start, or to its end.
std::optional<Contents> ReadAsNeeded(Bytes &known, std::size_t memoryBytes,
                                     const std::function<void(std::size_t bytes)> &readMore);

// The message of a whole memory, or nothing when it holds no container; empty when it holds no NDEF message
// or an empty one.
struct Found {
    CapabilityContainer cc;
    std::optional<Tlv::Block> tlv;
    std::vector<NdefRecord> records;
};
std::optional<Found> Decode(ByteView memory);

// Where a new message goes: at the first NDEF message, or else at the terminator, or else the area's start.
std::size_t MessageOffset(const Contents &contents);
// The bytes a message of that size takes in its TLV: the header and the message.
std::size_t TlvBytes(std::size_t messageSize);
// The bytes a message of that size takes there: its TLV header, the message and, where it fits, the terminator.
std::size_t MessageExtent(const Contents &contents, std::size_t messageSize);

// The writes that put the message at `tlvOffset`, given the memory's current bytes up to the end of
// the message's extent. No write happens where the block holds what it must already. In their order, a reader
// finds after each write the message that was there, an empty message or the new message, never another one:
// first the blocks of the TLV's header, with its length 0 (the first length byte's block first, the type's last);
// then the message and the terminator; last the real length, from its last block to its first.
std::vector<BlockWrite> PlanMessage(ByteView current, std::size_t blockSize, std::size_t tlvOffset, std::size_t areaEnd,
                                    ByteView message);

// The writes that format a blank memory of `memoryBytes`: the container for its size, an empty NDEF message and
// the terminator. The container's first block is written last, so that a write cut short leaves no container.
std::vector<BlockWrite> PlanFormat(ByteView current, std::size_t blockSize, std::size_t memoryBytes);
// How many bytes from the start a format writes.
std::size_t FormatExtent(std::size_t memoryBytes);
} // namespace Type5Tag
