#pragma once

#include "protocol/CommandCodes.h"
#include "protocol/Frame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The payload layouts of the command set, for the host that builds requests and reads replies and for the
// board that does the reverse. Every field has a fixed size and place; no field carries a length and no
// byte order is reversed.

// The ISO15693 tag: an 8-byte identifier and blocks of 4 bytes, numbered by one byte. Tags with other block
// sizes exist, but the board writes 4-byte blocks only.
namespace Tag15693 {
inline constexpr std::size_t UidSize = 8;
inline constexpr std::size_t BlockSize = 4;
inline constexpr std::size_t MaxBlocks = 256;
inline constexpr std::size_t MaxBlockSize = 32;
// The board's own tag has 64 blocks, and a tag whose information leaves out its memory size is taken to have as many.
inline constexpr std::size_t DefaultBlockCount = 64;
using Uid = std::array<std::uint8_t, UidSize>;
using Block = std::array<std::uint8_t, BlockSize>;
} // namespace Tag15693

// The ISO14443 card: 16 sectors of 4 blocks of 16 bytes, opened with a 6-byte key A or key B.
namespace Card14443 {
inline constexpr std::size_t KeySize = 6;
inline constexpr std::size_t BlockSize = 16;
inline constexpr std::size_t Sectors = 16;
inline constexpr std::size_t BlocksPerSector = 4;
inline constexpr std::size_t BlockCount = Sectors * BlocksPerSector;
inline constexpr std::uint8_t KeyTypeA = 0;
inline constexpr std::uint8_t KeyTypeB = 1;
using Key = std::array<std::uint8_t, KeySize>;
using Block = std::array<std::uint8_t, BlockSize>;

// Requests name a block by its number on the whole card.
inline std::uint8_t AbsoluteBlock(std::size_t sector, std::size_t block) {
    return static_cast<std::uint8_t>(sector * BlocksPerSector + block);
}

// The last block of each sector, its trailer, holds the sector's keys.
inline constexpr std::size_t TrailerInSector = BlocksPerSector - 1;
inline bool IsTrailer(std::size_t block) {
    return block % BlocksPerSector == TrailerInSector;
}
inline constexpr std::size_t SectorOf(std::size_t block) {
    return block / BlocksPerSector;
}
// The trailer of the sector the block lies in.
inline constexpr std::size_t TrailerOf(std::size_t block) {
    return SectorOf(block) * BlocksPerSector + TrailerInSector;
}

// A trailer holds key A, the access bits, then key B.
inline constexpr std::size_t KeyAOffset = 0;
inline constexpr std::size_t AccessBitsOffset = KeyAOffset + KeySize;
inline constexpr std::size_t AccessBitsSize = 4;
inline constexpr std::size_t KeyBOffset = AccessBitsOffset + AccessBitsSize;
static_assert(KeyBOffset + KeySize == BlockSize);

inline constexpr std::size_t KeyOffset(std::uint8_t keyType) {
    return keyType == KeyTypeA ? KeyAOffset : KeyBOffset;
}

// A key's bytes in a trailer, or in anything laid out as one with an element a byte.
template <typename Trailer> constexpr auto KeyIn(Trailer &trailer, std::uint8_t keyType) {
    return std::span(trailer).subspan(KeyOffset(keyType), KeySize);
}
template <typename Trailer> constexpr auto KeyAIn(Trailer &trailer) {
    return std::span(trailer).template subspan<KeyAOffset, KeySize>();
}
template <typename Trailer> constexpr auto KeyBIn(Trailer &trailer) {
    return std::span(trailer).template subspan<KeyBOffset, KeySize>();
}

// Block 0, the maker's block, starts with the card's serial number. A 4-byte serial is followed by its check byte
// (the exclusive or of its bytes), the SAK and the ATQA (low byte first); a 7-byte one by the maker's data.
inline constexpr std::size_t ShortSerialSize = 4;
inline constexpr std::size_t LongSerialSize = 7;
inline constexpr std::size_t MaxSerialSize = 10; // the longest ISO14443 identifier
inline constexpr std::size_t CheckByteOffset = ShortSerialSize;
inline constexpr std::size_t SakOffset = CheckByteOffset + 1;
inline constexpr std::size_t AtqaOffset = SakOffset + 1;
inline constexpr std::size_t AtqaSize = 2;

inline constexpr std::uint8_t CheckByte(std::span<const std::uint8_t, ShortSerialSize> serial) {
    std::uint8_t check = 0;
    for (const std::uint8_t byte : serial)
        check ^= byte;
    return check;
}
} // namespace Card14443

// The first N bytes as an array; nothing when there are not exactly N.
template <std::size_t N> std::optional<std::array<std::uint8_t, N>> ExactBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != N)
        return std::nullopt;
    std::array<std::uint8_t, N> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// 0xA0: the host's two-letter connect tag.
struct ConnectRequest {
    static constexpr std::uint8_t Code = Cmd::Connect;
    static constexpr std::size_t Size = 2;
    std::string_view tag;
    std::vector<std::uint8_t> Payload() const { return {tag.begin(), tag.end()}; }
};

// 0xA2: read one card block; a write starts the same way.
struct CardBlockRead {
    static constexpr std::uint8_t Code = Cmd::ReadBlock14443;
    static constexpr std::size_t Size = 2 + Card14443::KeySize;
    std::uint8_t block = 0; // absolute block number
    std::uint8_t keyType = Card14443::KeyTypeA;
    Card14443::Key key{};

    std::vector<std::uint8_t> Payload() const;
    // From a payload of at least Size bytes.
    static CardBlockRead From(std::span<const std::uint8_t> payload);
};

// 0xA3: write one card block.
struct CardBlockWrite {
    static constexpr std::uint8_t Code = Cmd::WriteBlock14443;
    static constexpr std::size_t Size = CardBlockRead::Size + Card14443::BlockSize;
    CardBlockRead access;
    Card14443::Block data{};

    std::vector<std::uint8_t> Payload() const;
    static CardBlockWrite From(std::span<const std::uint8_t> payload);
};

// 0xA5: read a run of tag blocks.
struct TagBlocksRead {
    static constexpr std::uint8_t Code = Cmd::ReadBlocks15693;
    static constexpr std::size_t Size = Tag15693::UidSize + 2;
    Tag15693::Uid uid{};
    std::uint8_t first = 0;
    std::uint8_t count = 1;

    std::vector<std::uint8_t> Payload() const;
    static TagBlocksRead From(std::span<const std::uint8_t> payload);

    // A board may read fewer blocks at once than a reply frame carries, and answers a longer run with
    // Status::TooManyBlocks. The run to ask for after a reply of that status to a run of `count` blocks: half as
    // long. None after any other status, or to a single block: then the reply stands.
    static std::optional<std::size_t> ShorterRun(std::uint8_t status, std::size_t count);
};

// 0xA6: write one tag block.
struct TagBlockWrite {
    static constexpr std::uint8_t Code = Cmd::WriteBlock15693;
    static constexpr std::size_t Size = Tag15693::UidSize + 1 + Tag15693::BlockSize;
    Tag15693::Uid uid{};
    std::uint8_t block = 0;
    Tag15693::Block data{};

    std::vector<std::uint8_t> Payload() const;
    static TagBlockWrite From(std::span<const std::uint8_t> payload);
};

// 0xA7: the tag's system information.
struct TagInfoRead {
    static constexpr std::uint8_t Code = Cmd::TagInfo15693;
    static constexpr std::size_t Size = Tag15693::UidSize;
    Tag15693::Uid uid{};

    std::vector<std::uint8_t> Payload() const { return {uid.begin(), uid.end()}; }
    static TagInfoRead From(std::span<const std::uint8_t> payload);
};

// 0xA1 and 0xA4: the serial number of the card or tag in the field; no payload.
template <std::uint8_t Command> struct SerialRead {
    static constexpr std::uint8_t Code = Command;
    static constexpr std::size_t Size = 0;
    std::vector<std::uint8_t> Payload() const { return {}; }
};
using CardSerialRead = SerialRead<Cmd::ReadSerial14443>;
using TagSerialRead = SerialRead<Cmd::ReadSerial15693>;

// What the replies carry.
namespace ReplyLayout {
// 0xA4: the response flags and the DSFID come before the identifier.
inline constexpr std::size_t TagSerialSkipped = 2;
// 0xA5: the response flags come before the block content.
inline constexpr std::size_t TagBlocksSkipped = 1;
// The most whole blocks one reply frame carries after the flags byte: 62.
inline constexpr std::size_t MaxBlocksPerRead = (MaxReplyPayload - TagBlocksSkipped) / Tag15693::BlockSize;

std::span<const std::uint8_t> TagSerial(std::span<const std::uint8_t> payload);
std::span<const std::uint8_t> TagBlocks(std::span<const std::uint8_t> payload);
// The payloads the board answers with.
std::vector<std::uint8_t> TagSerialReply(std::uint8_t dsfid, const Tag15693::Uid &uid);
std::vector<std::uint8_t> TagBlocksReply(std::span<const std::uint8_t> blocks);
} // namespace ReplyLayout
