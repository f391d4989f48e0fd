#pragma once

#include "protocol/CommandSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The ISO15693 tag in the reader's field: an 8-byte identifier and 64 blocks of 4 bytes.
// Block n starts out holding the byte n four times, so that a read shows which blocks it got.
class VicinityTag {
public:
    static constexpr std::size_t UidSize = Tag15693::UidSize;
    static constexpr std::size_t BlockCount = 64;
    static constexpr std::size_t BlockSize = Tag15693::BlockSize;
    using Uid = Tag15693::Uid;
    static constexpr std::uint8_t Dsfid = 0x00;

    explicit VicinityTag(const Uid &uid);

    const Uid &uid() const { return tagUid; }
    // True when a request naming this identifier is meant for this tag: its own identifier, or all zeros,
    // which stands for whichever tag is in the field (the tool sends it for an empty identifier field).
    bool HasUid(std::span<const std::uint8_t> candidate) const;
    static bool BlocksExist(std::size_t first, std::size_t count);

    // The content of blocks first .. first + count - 1, which must exist.
    std::span<const std::uint8_t> Blocks(std::size_t first, std::size_t count) const;
    void WriteBlock(std::size_t block, std::span<const std::uint8_t, BlockSize> data);

    // The answer to a system information request, with every optional field present.
    std::vector<std::uint8_t> SystemInformation() const;

private:
    Uid tagUid;
    std::array<std::uint8_t, BlockCount * BlockSize> memory{};
};
