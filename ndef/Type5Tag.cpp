#include "ndef/Type5Tag.h"

#include "ndef/NdefError.h"

#include <algorithm>
#include <stdexcept>

namespace Type5Tag {
namespace {
Bytes Slice(ByteView bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

std::size_t BlocksCovering(std::size_t bytes, std::size_t blockSize) {
    return (bytes + blockSize - 1) / blockSize;
}

// The blocks from `firstBlock` of an image laid over the current memory.
struct Image {
    std::size_t firstBlock;
    std::size_t blockSize;
    Bytes bytes;

    Image(ByteView current, std::size_t blockSize, std::size_t from, std::size_t to)
        : firstBlock(from / blockSize), blockSize(blockSize),
          bytes(Slice(current, firstBlock * blockSize, BlocksCovering(to, blockSize) * blockSize)) {}

    void Put(std::size_t offset, ByteView data) {
        std::ranges::copy(data, bytes.begin() + static_cast<std::ptrdiff_t>(offset - firstBlock * blockSize));
    }
    std::size_t EndBlock() const { return firstBlock + bytes.size() / blockSize; }
    Bytes Block(std::size_t block) const {
        const std::size_t at = (block - firstBlock) * blockSize;
        return Slice(bytes, at, at + blockSize);
    }
};

// Adds the write of each block in [from, to) whose content in `wanted` differs from that in `before`.
void AddChanged(std::vector<BlockWrite> &writes, const Image &before, const Image &wanted, std::size_t from,
                std::size_t to) {
    for (std::size_t block = from; block < to; ++block)
        if (wanted.Block(block) != before.Block(block))
            writes.push_back({block, wanted.Block(block)});
}

void RequireCovered(ByteView current, std::size_t end, std::size_t blockSize) {
    if (current.size() < BlocksCovering(end, blockSize) * blockSize)
        throw std::invalid_argument("the memory's current bytes do not cover the blocks to write");
}
} // namespace

std::optional<Contents> Read(ByteView known, std::size_t memoryBytes) {
    const std::optional<CapabilityContainer> cc = CapabilityContainer::Parse(known);
    if (!cc)
        return std::nullopt;
    if (cc->MemoryBytes() > memoryBytes)
        throw NdefError(cc->MlenOffset(), NdefProblem::ContainerPastMemory,
                        {std::to_string(cc->MemoryBytes()), std::to_string(memoryBytes)});
    return Contents{*cc, Tlv::WalkArea(known, cc->size, cc->MemoryBytes())};
}

std::optional<Contents> ReadAsNeeded(Bytes &known, std::size_t memoryBytes,
                                     const std::function<void(std::size_t bytes)> &readMore) {
    readMore(CapabilityContainer::LongSize);
    std::optional<Contents> contents = Read(known, memoryBytes);
    while (contents && contents->walk.needed > known.size()) {
        readMore(contents->walk.needed);
        contents = Read(known, memoryBytes);
    }
    return contents;
}

std::vector<NdefRecord> MessageAt(ByteView memory, const std::optional<Tlv::Block> &tlv) {
    if (!tlv || tlv->length == 0)
        return {};
    return NdefMessage::Parse(memory.subspan(tlv->valueOffset, tlv->length), tlv->valueOffset);
}

std::optional<Found> Decode(ByteView memory) {
    const std::optional<Contents> contents = Read(memory, memory.size());
    if (!contents)
        return std::nullopt;
    return Found{contents->cc, contents->walk.ndef, MessageAt(memory, contents->walk.ndef)};
}

std::size_t MessageOffset(const Contents &contents) {
    if (contents.walk.ndef)
        return contents.walk.ndef->offset;
    return contents.walk.terminator.value_or(contents.walk.afterLast);
}

std::size_t TlvBytes(std::size_t messageSize) {
    return Tlv::Header(Tlv::NdefMessage, messageSize).size() + messageSize;
}

std::size_t MessageExtent(const Contents &contents, std::size_t messageSize) {
    const std::size_t end = MessageOffset(contents) + TlvBytes(messageSize);
    return end < contents.AreaEnd() ? end + 1 : end;
}

std::vector<BlockWrite> PlanMessage(ByteView current, std::size_t blockSize, std::size_t tlvOffset, std::size_t areaEnd,
                                    ByteView message) {
    MessageWrites parts = PlanMessageParts(current, blockSize, tlvOffset, areaEnd, message);
    parts.behindEmptyLength.insert(parts.behindEmptyLength.end(), parts.length.begin(), parts.length.end());
    return parts.behindEmptyLength;
}

MessageWrites PlanMessageParts(ByteView current, std::size_t blockSize, std::size_t tlvOffset, std::size_t areaEnd,
                               ByteView message) {
    if (message.size() > Tlv::MaxLength)
        throw std::invalid_argument("a message longer than a TLV holds");
    const Bytes header = Tlv::Header(Tlv::NdefMessage, message.size());
    const std::size_t messageEnd = tlvOffset + header.size() + message.size();
    if (messageEnd > areaEnd)
        throw std::invalid_argument("a message larger than the area");
    const std::size_t end = messageEnd < areaEnd ? messageEnd + 1 : messageEnd;
    RequireCovered(current, end, blockSize);

    const Image before(current, blockSize, tlvOffset, end);
    Image wanted = before;
    wanted.Put(tlvOffset, header);
    wanted.Put(tlvOffset + header.size(), message);
    if (end > messageEnd)
        wanted.Put(messageEnd, Bytes{Tlv::Terminator});
    if (wanted.bytes == before.bytes)
        return {};
    Image emptied = wanted; // the same blocks, the TLV saying its message is empty
    emptied.Put(tlvOffset + 1, Bytes(header.size() - 1, 0));

    // The header may straddle blocks. Its first length byte goes to 0 before any other header byte changes: where the
    // old TLV is an NDEF message that empties it at once, and elsewhere the type 03 comes last, over a length of 0
    // already, never over an old byte a reader would take for one. The real length goes in from the last block to
    // the first, so that its first byte, the one that says whether the length takes one byte or three, comes last.
    const std::size_t typeBlock = before.firstBlock;
    const std::size_t lengthBlock = (tlvOffset + 1) / blockSize;
    const std::size_t headerEnd = (tlvOffset + header.size() - 1) / blockSize + 1;
    MessageWrites writes;
    AddChanged(writes.behindEmptyLength, before, emptied, lengthBlock, lengthBlock + 1);
    for (std::size_t block = headerEnd; block-- > typeBlock;)
        if (block != lengthBlock)
            AddChanged(writes.behindEmptyLength, before, emptied, block, block + 1);
    AddChanged(writes.behindEmptyLength, before, wanted, headerEnd, wanted.EndBlock());
    for (std::size_t block = headerEnd; block-- > typeBlock;)
        AddChanged(writes.length, emptied, wanted, block, block + 1);
    return writes;
}

std::size_t FormatExtent(std::size_t memoryBytes) {
    return CapabilityContainer::ForMemory(memoryBytes).size + Tlv::Header(Tlv::NdefMessage, 0).size() + 1;
}

std::vector<BlockWrite> PlanFormat(ByteView current, std::size_t blockSize, std::size_t memoryBytes) {
    const std::size_t end = FormatExtent(memoryBytes);
    RequireCovered(current, end, blockSize);
    const Image before(current, blockSize, 0, end);
    Image wanted = before;
    Bytes image = CapabilityContainer::ForMemory(memoryBytes).bytes;
    const Bytes emptyMessage = Tlv::Header(Tlv::NdefMessage, 0);
    image.insert(image.end(), emptyMessage.begin(), emptyMessage.end());
    image.push_back(Tlv::Terminator);
    wanted.Put(0, image);

    std::vector<BlockWrite> writes;
    for (std::size_t block = wanted.EndBlock(); block-- > 0;)
        AddChanged(writes, before, wanted, block, block + 1);
    return writes;
}

std::optional<std::size_t> FirstNotBlank(ByteView current, std::size_t blockSize, std::size_t memoryBytes) {
    const std::size_t end = BlocksCovering(FormatExtent(memoryBytes), blockSize);
    RequireCovered(current, end * blockSize, blockSize);
    for (std::size_t block = 0; block < end; ++block)
        if (std::ranges::any_of(current.subspan(block * blockSize, blockSize), [](std::uint8_t b) { return b != 0; }))
            return block;
    return std::nullopt;
}

StoppedWrites StoppedAt(const std::vector<BlockWrite> &writes, std::size_t stoppedAt) {
    const auto sentBefore = [&](std::size_t block, std::size_t end) {
        return std::ranges::any_of(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(end),
                                   [block](const BlockWrite &write) { return write.block == block; });
    };
    StoppedWrites stopped;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const std::size_t block = writes[i].block;
        if (sentBefore(block, i))
            continue; // placed by its first write already
        const bool verified = i < stoppedAt && block != writes[stoppedAt].block;
        (verified ? stopped.verified : stopped.notVerified).push_back(block);
    }
    std::ranges::sort(stopped.verified);
    std::ranges::sort(stopped.notVerified);
    return stopped;
}
} // namespace Type5Tag
