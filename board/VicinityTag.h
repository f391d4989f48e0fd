#pragma once

#include "protocol/CommandSet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// An ISO15693 tag: an 8-byte identifier, 1 to 256 blocks of 1 to 32 bytes, and the optional fields of its
// system information. A new tag has 64 blocks of 4 bytes; block n starts out holding the byte n four times,
// so that a read shows which blocks it got.
class VicinityTag {
public:
    static constexpr std::size_t UidSize = Tag15693::UidSize;
    static constexpr std::size_t NewBlockCount = Tag15693::DefaultBlockCount;
    using Uid = Tag15693::Uid;

    // The system information fields a tag may leave out.
    struct Details {
        std::optional<std::uint8_t> dsfid;
        std::optional<std::uint8_t> afi;
        std::optional<std::uint8_t> icReference;
    };
    static constexpr Details NewDetails{0x00, 0x00, 0x01};

    // A new tag.
    explicit VicinityTag(const Uid &uid);
    // A tag with the given memory, blocks of blockSize bytes back to back. Throws std::invalid_argument when
    // the block size or count is outside the limits above, or the memory is not whole blocks.
    VicinityTag(const Uid &uid, const Details &details, std::size_t blockSize, std::vector<std::uint8_t> memory);

    const Uid &uid() const { return tagUid; }
    const Details &details() const { return tagDetails; }
    std::size_t blockSize() const { return size; }
    std::size_t blockCount() const { return memory.size() / size; }

    // True when a request naming this identifier is meant for this tag: its own identifier, or all zeros,
    // which stands for whichever tag is in the field (the tool sends it for an empty identifier field).
    bool HasUid(std::span<const std::uint8_t> candidate) const;
    bool BlocksExist(std::size_t first, std::size_t count) const;

    // The content of blocks first .. first + count - 1, which must exist.
    std::span<const std::uint8_t> Blocks(std::size_t first, std::size_t count) const;
    // Only blocks of the size the command set writes can be written.
    bool IsWritable() const { return size == Tag15693::BlockSize; }
    // The block must exist and the tag be writable.
    void WriteBlock(std::size_t block, std::span<const std::uint8_t, Tag15693::BlockSize> data);

    // The answer to a system information request: the fields the tag has, and its memory size.
    std::vector<std::uint8_t> SystemInformation() const;

private:
    Uid tagUid;
    Details tagDetails;
    std::size_t size;
    std::vector<std::uint8_t> memory;
};
