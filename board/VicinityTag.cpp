#include "board/VicinityTag.h"

#include "protocol/SystemInformation.h"

#include <algorithm>

namespace {
constexpr std::uint8_t Afi = 0x00;
constexpr std::uint8_t IcReference = 0x01;
} // namespace

VicinityTag::VicinityTag(const Uid &uid) : tagUid(uid) {
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(i / BlockSize);
}

bool VicinityTag::HasUid(std::span<const std::uint8_t> candidate) const {
    const bool anyTag =
        candidate.size() == UidSize && std::ranges::all_of(candidate, [](std::uint8_t b) { return b == 0; });
    return anyTag || std::ranges::equal(candidate, tagUid);
}

bool VicinityTag::BlocksExist(std::size_t first, std::size_t count) {
    return count > 0 && first + count <= BlockCount;
}

std::span<const std::uint8_t> VicinityTag::Blocks(std::size_t first, std::size_t count) const {
    return std::span(memory).subspan(first * BlockSize, count * BlockSize);
}

void VicinityTag::WriteBlock(std::size_t block, std::span<const std::uint8_t, BlockSize> data) {
    std::ranges::copy(data, memory.begin() + static_cast<std::ptrdiff_t>(block * BlockSize));
}

std::vector<std::uint8_t> VicinityTag::SystemInformation() const {
    using Info = ::SystemInformation;
    const Info info{Info::HasDsfid | Info::HasAfi | Info::HasMemorySize | Info::HasIcReference,
                    tagUid,
                    Dsfid,
                    Afi,
                    BlockCount,
                    BlockSize,
                    IcReference};
    return info.Encode();
}
