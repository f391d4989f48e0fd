#pragma once

#include "dumps/TagDump.h"
#include "protocol/CommandSet.h"
#include "protocol/SystemInformation.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QString;
class Session;
struct Reply;

// The ISO15693 tag's requests as the commands use them. Failures throw CliError.
namespace TagAccess {
using Block = std::vector<std::uint8_t>;

// The identifier of the tag in the field (A4), and the one a successful A4 reply carries.
Tag15693::Uid ReadUid(Session &session);
Tag15693::Uid UidOf(const Reply &serialReply);
// The identifier a successful A4 reply carries, or nothing when it holds none of the identifier's size.
std::optional<Tag15693::Uid> UidIn(const Reply &serialReply);

// Blocks first .. first + count - 1, in as many requests as one reply frame's size, or the fewer blocks the board
// reads at once, asks for.
std::vector<Block> ReadBlocks(Session &session, const Tag15693::Uid &uid, std::size_t first, std::size_t count);

// Appends to `known`, the memory's first bytes read so far, the blocks that hold its first `bytes` bytes, of its
// `blockCount` blocks.
void ReadAsFarAs(Session &session, const Tag15693::Uid &uid, std::size_t blockCount, std::vector<std::uint8_t> &known,
                 std::size_t bytes);

// Writes the block (A6).
void WriteBlock(Session &session, const Tag15693::Uid &uid, std::size_t block, const Tag15693::Block &data);
// Reads the block just written back; throws CliError (1) when it reads back different.
void ReadBack(Session &session, const Tag15693::Uid &uid, std::size_t block, const Tag15693::Block &data);
// Reads the block just written back: what it holds when that differs from `data`.
std::optional<Block> ReadBackDifference(Session &session, const Tag15693::Uid &uid, std::size_t block,
                                        const Tag15693::Block &data);

// Refuses a dump whose blocks are not of the size the board's write request carries. Throws CliError (exit 2)
// naming the file.
void RequireWritableBlocks(const TagDump &dump, const QString &path);

struct TagInfo {
    std::vector<std::uint8_t> raw;
    std::optional<SystemInformation> parsed;

    // The memory's blocks: as the information gives them, or else the board's own tag's count.
    std::size_t BlockCount() const;
    bool GivesMemorySize() const { return parsed && parsed->blockCount; }
    std::size_t BlockSize() const;
};

TagInfo ReadInfo(Session &session, const Tag15693::Uid &uid);
// Whether the tag's blocks are of the size the board's read and write requests carry; refused (CliError, exit 1)
// where not.
bool ReadableBlocks(const TagInfo &info);
void RequireReadableBlocks(const TagInfo &info);

// What the failures above say.
QString NoUidText();
QString ReadBackText(std::size_t block, std::span<const std::uint8_t> readBack, std::span<const std::uint8_t> written);
QString BlockSizeText(std::size_t blockSize);
} // namespace TagAccess
