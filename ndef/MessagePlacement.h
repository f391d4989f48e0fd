#pragma once

#include "ndef/Type5Tag.h"

#include <cstddef>
#include <optional>
#include <vector>

// Where a message made for one tag goes in its memory, and the order of the writes that put it there, so that a tag
// taken away at any moment holds what it held, no container, an empty message or the whole new message.
namespace MessagePlacement {
using Type5Tag::BlockWrite;
// Writes in stages: each stage's blocks are read back before the next stage goes out, so that the stage that makes
// the message readable is sent only over blocks proven.
using Stages = std::vector<std::vector<BlockWrite>>;

// A memory's first blocks with the message laid in, and how many bytes from the start the container,
// the TLV blocks before the message, the message and its terminator take.
struct Laid {
    Bytes image;
    std::size_t extent;
};

// The message in a memory of `memoryBytes` that holds a container granting writing, at the place of its first NDEF
// message (Type5Tag::MessageOffset), over the bytes of `known`, which must hold what the TLV walk and the message's
// extent need. Throws std::invalid_argument where there is no container or no room, NdefError for malformed bytes.
Laid InFormatted(ByteView known, std::size_t memoryBytes, std::size_t blockSize, ByteView message);
// A blank memory of `memoryBytes` formatted as `ndef format` makes it, with the message after the container.
Laid InBlank(std::size_t memoryBytes, std::size_t blockSize, ByteView message);

// The first of `wanted`'s blocks that `memory` holds data in a write would lose: neither blank nor what `wanted` puts
// there. `memory` covers at least `wanted`.
std::optional<std::size_t> FirstBlockHoldingData(ByteView memory, ByteView wanted, std::size_t blockSize);
// The first byte of the message's extent in `known` that a write would lose: not blank, not what the message puts
// there, and not part of an empty NDEF message's TLV or of the terminator. An old message that is not this one is
// such data. `contents` is what `known` holds.
std::optional<std::size_t> FirstDataOverwritten(ByteView known, const Type5Tag::Contents &contents, const Laid &laid);

// The writes that make a memory whose first bytes are `current` (at least block 0) hold `wanted` (whole blocks from
// block 0, a container in block 0), behind no container: block 0 emptied first where it holds anything, then each
// other block that differs or lies past `current`, then block 0. Nothing where `current` holds it all.
Stages BehindNoContainer(ByteView current, ByteView wanted, std::size_t blockSize);
// The writes that put the message in a formatted memory whose container stays (Type5Tag::PlanMessageParts): the
// message behind a length of 0, then the length.
Stages InPlace(ByteView current, std::size_t blockSize, std::size_t tlvOffset, std::size_t areaEnd, ByteView message);
} // namespace MessagePlacement
