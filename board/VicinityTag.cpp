/*
 * Keeps a tag's memory as one run of bytes in which block n starts at n * size. Both constructors
 * end in the one that checks the shape of the memory. Reading and writing blocks check no range
 * themselves, so a caller asks BlocksExist first, and IsWritable before a write.
 */
#include "board/VicinityTag.h"

#include "protocol/SystemInformation.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {
std::vector<std::uint8_t> NewMemory() {
    std::vector<std::uint8_t> memory(VicinityTag::NewBlockCount * Tag15693::BlockSize);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(i / Tag15693::BlockSize);
    return memory;
}

bool IsWholeBlocks(std::size_t blockSize, std::size_t memorySize) {
    // Zero is tested first, because the remainder and the division below would divide by it.
    if (blockSize == 0 || blockSize > Tag15693::MaxBlockSize || memorySize % blockSize != 0)
        return false;
    const std::size_t count = memorySize / blockSize;
    return count > 0 && count <= Tag15693::MaxBlocks;
}
} // namespace

VicinityTag::VicinityTag(const Uid &uid) : VicinityTag(uid, NewDetails, Tag15693::BlockSize, NewMemory()) {}

VicinityTag::VicinityTag(const Uid &uid, const Details &details, std::size_t blockSize,
                         std::vector<std::uint8_t> memory)
    : tagUid(uid), tagDetails(details), size(blockSize), memory(std::move(memory)) {
    // The parameter memory has been moved from by now, so the check has to look at the member.
    if (!IsWholeBlocks(size, this->memory.size()))
        throw std::invalid_argument("A tag holds 1 to " + std::to_string(Tag15693::MaxBlocks) + " blocks of 1 to " +
                                    std::to_string(Tag15693::MaxBlockSize) + " bytes");
}

bool VicinityTag::HasUid(std::span<const std::uint8_t> candidate) const {
    // The size is tested as well, since all_of is true for an empty identifier.
    const bool anyTag =
        candidate.size() == UidSize && std::ranges::all_of(candidate, [](std::uint8_t b) { return b == 0; });
    return anyTag || std::ranges::equal(candidate, tagUid);
}

bool VicinityTag::BlocksExist(std::size_t first, std::size_t count) const {
    // With 64 blocks, first 62 and count 2 pass, while count 3 reaches 65 and fails.
    return count > 0 && first + count <= blockCount();
}

std::span<const std::uint8_t> VicinityTag::Blocks(std::size_t first, std::size_t count) const {
    return std::span(memory).subspan(first * size, count * size);
}

void VicinityTag::WriteBlock(std::size_t block, std::span<const std::uint8_t, Tag15693::BlockSize> data) {
    std::ranges::copy(data, memory.begin() + static_cast<std::ptrdiff_t>(block * size));
}

std::vector<std::uint8_t> VicinityTag::SystemInformation() const {
    using Info = ::SystemInformation;
    Info info{Info::HasMemorySize, tagUid, tagDetails.dsfid,      tagDetails.afi,
              blockCount(),        size,   tagDetails.icReference};
    // Tests whether the field is there, not its value: a DSFID of 0 still sets its flag.
    if (info.dsfid)
        info.flags |= Info::HasDsfid;
    if (info.afi)
        info.flags |= Info::HasAfi;
    if (info.icReference)
        info.flags |= Info::HasIcReference;
    return info.Encode();
}
