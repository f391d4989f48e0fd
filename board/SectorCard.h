#pragma once

#include "protocol/CommandSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The ISO14443 card in the reader's field: 16 sectors of 4 blocks of 16 bytes. The last block of each
// sector (its trailer) holds key A in bytes 0..5, the access bits, and key B in bytes 10..15; every
// access to a block needs one of its sector's keys. Block 0 is the maker's block: it starts with the
// serial number and cannot be written.
class SectorCard {
public:
    static constexpr std::size_t BlockCount = Card14443::BlockCount;
    static constexpr std::size_t BlockSize = Card14443::BlockSize;
    static constexpr std::size_t KeySize = Card14443::KeySize;
    static constexpr std::size_t SerialSize = 4;
    using Key = Card14443::Key;
    using Block = Card14443::Block;

    // Every sector starts with the given key as both key A and key B.
    explicit SectorCard(const Key &initialKey);

    std::span<const std::uint8_t> Serial() const;
    static bool BlockExists(std::size_t block) { return block < BlockCount; }
    static bool IsWritable(std::size_t block) { return block != 0; }

    // Whether the key of the given type (Card14443::KeyTypeA or KeyTypeB) opens the sector of the block, which must
    // exist.
    bool Authenticates(std::size_t block, std::uint8_t keyType, std::span<const std::uint8_t> key) const;
    // The block's content as the card gives it out: key A of a trailer always reads as zeros.
    Block ReadBlock(std::size_t block) const;
    void WriteBlock(std::size_t block, std::span<const std::uint8_t, BlockSize> data);

private:
    std::array<Block, BlockCount> blocks{};
};
