#pragma once

#include "protocol/CommandSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// An ISO14443 card: 16 sectors of 4 blocks of 16 bytes. The last block of each
// sector (its trailer) holds key A in bytes 0..5, the access bits, and key B in bytes 10..15; every
// access to a block needs one of its sector's keys. Block 0 is the maker's block: it starts with the
// serial number and cannot be written.
class SectorCard {
public:
    static constexpr std::size_t BlockCount = Card14443::BlockCount;
    static constexpr std::size_t BlockSize = Card14443::BlockSize;
    static constexpr std::size_t KeySize = Card14443::KeySize;
    static constexpr std::size_t SerialSize = Card14443::ShortSerialSize;
    using Key = Card14443::Key;
    using Block = Card14443::Block;
    using SerialNumber = std::array<std::uint8_t, SerialSize>;
    using KnownBlocks = std::array<std::optional<Block>, BlockCount>;
    static constexpr SerialNumber DefaultSerial{0x9C, 0x5B, 0x3E, 0x71};

    // A new card: every sector starts with the given key as both key A and key B, data blocks hold zeros.
    explicit SectorCard(const Key &initialKey, const SerialNumber &serial = DefaultSerial);
    // A card whose known blocks hold what is given, the others what a new card's do.
    SectorCard(const Key &initialKey, const SerialNumber &serial, const KnownBlocks &known);

    SerialNumber Serial() const;
    static bool BlockExists(std::size_t block) { return block < BlockCount; }
    static bool IsWritable(std::size_t block) { return block != 0; }

    // Whether the key of the given type (Card14443::KeyTypeA or KeyTypeB) opens the sector of the block, which must
    // exist.
    bool Authenticates(std::size_t block, std::uint8_t keyType, std::span<const std::uint8_t> key) const;
    // The block's content as the card gives it out: key A of a trailer always reads as zeros.
    Block ReadBlock(std::size_t block) const;
    void WriteBlock(std::size_t block, std::span<const std::uint8_t, BlockSize> data);
    // The block as the card holds it, key A included: for the board's journal, never for a reply.
    const Block &StoredBlock(std::size_t block) const { return blocks[block]; }

private:
    std::array<Block, BlockCount> blocks{};
};
