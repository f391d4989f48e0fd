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

    std::size_t AreaStart() const { return cc.size; }
    std::size_t AreaEnd() const { return cc.MemoryBytes(); }
};

// Nothing when the memory holds no container; otherwise the walk as far as the bytes known allow, to the end of
// the memory the container names. Throws NdefError for malformed bytes, and for a container that names more memory
// than there is.
std::optional<Contents> Read(ByteView known, std::size_t memoryBytes);
// The same, reading the memory as the walk goes: `readMore(bytes)` appends to `known` the memory's bytes up to at
// least that many from the start, or to its end.
std::optional<Contents> ReadAsNeeded(Bytes &known, std::size_t memoryBytes,
                                     const std::function<void(std::size_t bytes)> &readMore);

// The records of the message in the memory at the TLV; none where there is no TLV or an empty one. Throws NdefError
// for a malformed message.
std::vector<NdefRecord> MessageAt(ByteView memory, const std::optional<Tlv::Block> &tlv);

// The message of a whole memory, or nothing when it holds no container; empty when it holds no NDEF message
// or an empty one.
struct Found {
    CapabilityContainer cc;
    std::optional<Tlv::Block> tlv;
    std::vector<NdefRecord> records;
};
std::optional<Found> Decode(ByteView memory);

// Where a new message goes: at the first NDEF message, or else at the terminator, or else after the last TLV
// (proprietary data stays), over the NULL padding after it.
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
// The same writes in their two parts: those that leave the new message behind a length of 0, and those that write
// its length.
struct MessageWrites {
    std::vector<BlockWrite> behindEmptyLength;
    std::vector<BlockWrite> length;
};
MessageWrites PlanMessageParts(ByteView current, std::size_t blockSize, std::size_t tlvOffset, std::size_t areaEnd,
                               ByteView message);

// The writes that format a blank memory of `memoryBytes`: the container for its size, an empty NDEF message and
// the terminator. The container's first block is written last, so that a write cut short leaves no container.
std::vector<BlockWrite> PlanFormat(ByteView current, std::size_t blockSize, std::size_t memoryBytes);
// How many bytes from the start a format writes.
std::size_t FormatExtent(std::size_t memoryBytes);
// The first block of those a format writes over, the blocks of its extent, that is not blank (all zeros) in the
// memory's current bytes.
std::optional<std::size_t> FirstNotBlank(ByteView current, std::size_t blockSize, std::size_t memoryBytes);

// Where writes that stopped at `writes[stoppedAt]` leave each block, once: a block written more than once is
// where its last write sent leaves it. Verified: its last write sent was read back. Not verified: its last write
// sent is the one stopped at (which may have been written or not), or none of its writes was sent. Each list in
// ascending order.
struct StoppedWrites {
    std::vector<std::size_t> verified;
    std::vector<std::size_t> notVerified;
};
StoppedWrites StoppedAt(const std::vector<BlockWrite> &writes, std::size_t stoppedAt);
} // namespace Type5Tag
