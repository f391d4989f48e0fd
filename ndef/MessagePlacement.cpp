#include "ndef/MessagePlacement.h"

#include "ndef/TlvArea.h"

#include <algorithm>
#include <stdexcept>

namespace MessagePlacement {
namespace {
std::size_t WholeBlocks(std::size_t bytes, std::size_t blockSize) {
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

ByteView BlockOf(ByteView memory, std::size_t block, std::size_t blockSize) {
    return memory.subspan(block * blockSize, blockSize);
}

bool Blank(ByteView bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
}

Bytes Copy(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

// The bytes an empty NDEF message's TLV and a terminator take: what a message may go over.
bool Structural(std::size_t at, const Type5Tag::Contents &contents) {
    const std::optional<Tlv::Block> &ndef = contents.walk.ndef;
    if (ndef && ndef->length == 0)
        return at >= ndef->offset && at <= ndef->valueOffset; // its header, and a terminator right after it
    return contents.walk.terminator == at;
}
} // namespace

Laid InFormatted(ByteView known, std::size_t memoryBytes, std::size_t blockSize, ByteView message) {
    const std::optional<Type5Tag::Contents> contents = Type5Tag::Read(known, memoryBytes);
    if (!contents)
        throw std::invalid_argument("the memory holds no capability container");
    const std::size_t offset = Type5Tag::MessageOffset(*contents);
    const Bytes header = Tlv::Header(Tlv::NdefMessage, message.size());
    const std::size_t messageEnd = offset + header.size() + message.size();
    if (messageEnd > contents->AreaEnd())
        throw std::invalid_argument("the message does not fit in the memory's NDEF area");
    const std::size_t extent = Type5Tag::MessageExtent(*contents, message.size());
    Bytes image = Copy(known);
    image.resize(WholeBlocks(std::max(image.size(), extent), blockSize));
    std::ranges::copy(header, image.begin() + static_cast<std::ptrdiff_t>(offset));
    std::ranges::copy(message, image.begin() + static_cast<std::ptrdiff_t>(offset + header.size()));
    if (extent > messageEnd)
        image[messageEnd] = Tlv::Terminator;
    return {image, extent};
}

Laid InBlank(std::size_t memoryBytes, std::size_t blockSize, ByteView message) {
    Bytes formatted = CapabilityContainer::ForMemory(memoryBytes).bytes;
    const Bytes emptyMessage = Tlv::Header(Tlv::NdefMessage, 0);
    formatted.insert(formatted.end(), emptyMessage.begin(), emptyMessage.end());
    formatted.push_back(Tlv::Terminator);
    return InFormatted(formatted, memoryBytes, blockSize, message);
}

std::optional<std::size_t> FirstBlockHoldingData(ByteView memory, ByteView wanted, std::size_t blockSize) {
    for (std::size_t block = 0; block < wanted.size() / blockSize; ++block) {
        const ByteView held = BlockOf(memory, block, blockSize);
        if (!Blank(held) && !std::ranges::equal(held, BlockOf(wanted, block, blockSize)))
            return block;
    }
    return std::nullopt;
}

std::optional<std::size_t> FirstDataOverwritten(ByteView known, const Type5Tag::Contents &contents, const Laid &laid) {
    for (std::size_t at = Type5Tag::MessageOffset(contents); at < laid.extent && at < known.size(); ++at)
        if (known[at] != laid.image[at] && known[at] != 0 && !Structural(at, contents))
            return at;
    return std::nullopt;
}

Stages BehindNoContainer(ByteView current, ByteView wanted, std::size_t blockSize) {
    const std::size_t blocks = wanted.size() / blockSize;
    const std::size_t knownBlocks = current.size() / blockSize;
    std::vector<BlockWrite> others;
    for (std::size_t block = 1; block < blocks; ++block)
        if (block >= knownBlocks ||
            !std::ranges::equal(BlockOf(current, block, blockSize), BlockOf(wanted, block, blockSize)))
            others.push_back({block, Copy(BlockOf(wanted, block, blockSize))});
    const ByteView block0 = BlockOf(current, 0, blockSize);
    const ByteView wantedBlock0 = BlockOf(wanted, 0, blockSize);
    if (others.empty() && std::ranges::equal(block0, wantedBlock0))
        return {};
    Stages stages;
    if (!Blank(block0))
        stages.push_back({{0, Bytes(blockSize, 0)}});
    if (!others.empty())
        stages.push_back(others);
    stages.push_back({{0, Copy(wantedBlock0)}});
    return stages;
}

Stages InPlace(ByteView current, std::size_t blockSize, std::size_t tlvOffset, std::size_t areaEnd, ByteView message) {
    Type5Tag::MessageWrites writes = Type5Tag::PlanMessageParts(current, blockSize, tlvOffset, areaEnd, message);
    Stages stages;
    for (std::vector<BlockWrite> *stage : {&writes.behindEmptyLength, &writes.length})
        if (!stage->empty())
            stages.push_back(std::move(*stage));
    return stages;
}
} // namespace MessagePlacement
