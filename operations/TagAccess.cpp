/*
 * Turns requests to an ISO15693 tag into calls on a Session, and unusable replies into CliError.
 * Reads pass through ReadBlocks, which splits them into runs the board accepts and checks the
 * length of what comes back; the read-back checks and ReadAsFarAs build on it. Nothing is kept
 * here between calls: the run length lives in the Session, and bytes read so far belong to the
 * caller. Writing a block and checking it are separate calls, so a caller must ask for the
 * read-back itself.
 */
#include "operations/TagAccess.h"

#include "link/FrameTrace.h"
#include "operations/ExitCodes.h"
#include "operations/HexText.h"
#include "operations/Session.h"

#include <algorithm>
#include <optional>

namespace TagAccess {
QString NoUidText() {
    return QStringLiteral("The board's %1 reply holds no %2-byte identifier")
        .arg(FrameTrace::CommandCode(Cmd::ReadSerial15693))
        .arg(Tag15693::UidSize);
}

QString ReadBackText(std::size_t block, std::span<const std::uint8_t> readBack, std::span<const std::uint8_t> written) {
    return QStringLiteral("Block %1 reads back %2, not the %3 written")
        .arg(block)
        .arg(HexText(readBack), HexText(written));
}

QString BlockSizeText(std::size_t blockSize) {
    return QStringLiteral("The tag has %1-byte blocks; the board reads %2-byte ones")
        .arg(blockSize)
        .arg(Tag15693::BlockSize);
}

// A payload that does not yield exactly the identifier's size gives an empty result, which lets
// callers choose their own error; UidOf turns it into a CliError.
std::optional<Tag15693::Uid> UidIn(const Reply &serialReply) {
    return ExactBytes<Tag15693::UidSize>(ReplyLayout::TagSerial(serialReply.payload));
}

Tag15693::Uid UidOf(const Reply &serialReply) {
    const std::optional<Tag15693::Uid> uid = UidIn(serialReply);
    if (!uid)
        throw CliError(ExitCode::BoardFailure, NoUidText());
    return *uid;
}

Tag15693::Uid ReadUid(Session &session) {
    return UidOf(session.Require(Cmd::ReadSerial15693, {}));
}

// A run the board refuses as too long is halved, and the shorter length kept for the connection, until a run is
// answered: a board with the room of a full reply frame costs no request more.
std::vector<Block> ReadBlocks(Session &session, const Tag15693::Uid &uid, std::size_t first, std::size_t count) {
    std::vector<Block> blocks;
    while (count > 0) {
        // Looked up again on each pass because a refusal may have lowered it. With a limit of 8,
        // 20 blocks go out as runs of 8, 8 and 4.
        const std::size_t run = std::min(count, session.TagBlocksPerRead());
        const TagBlocksRead request{uid, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(run)};
        // Exchange rather than Require, since the status has to be looked at for a refused length
        // before a failure may throw.
        const Reply reply = session.Exchange(TagBlocksRead::Code, request.Payload());
        if (const std::optional<std::size_t> shorter = TagBlocksRead::ShorterRun(reply.status, run)) {
            session.SetTagBlocksPerRead(*shorter);
            // Neither first nor count has moved, so the same blocks are asked for again in a
            // shorter run.
            continue;
        }
        session.RequireSuccess(TagBlocksRead::Code, reply);
        const auto data = ReplyLayout::TagBlocks(reply.payload);
        // Checked before slicing: the loop below steps by whole blocks and would run past the end
        // of a payload that is not a multiple of the block size.
        if (data.size() != run * Tag15693::BlockSize)
            throw CliError(ExitCode::BoardFailure,
                           QStringLiteral("The board sent %1 bytes for %2 blocks").arg(data.size()).arg(run));
        for (std::size_t at = 0; at < data.size(); at += Tag15693::BlockSize)
            blocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                                data.begin() + static_cast<std::ptrdiff_t>(at + Tag15693::BlockSize));
        first += run;
        count -= run;
    }
    return blocks;
}

void ReadAsFarAs(Session &session, const Tag15693::Uid &uid, std::size_t blockCount, std::vector<std::uint8_t> &known,
                 std::size_t bytes) {
    // Relies on `known` ending on a block border; a partial block at its end would be read again
    // and its bytes appended twice.
    const std::size_t first = known.size() / Tag15693::BlockSize;
    // Rounds up to whole blocks and stops at the end of the memory. With 4-byte blocks, 8 bytes
    // known and 13 wanted, first is 2 and end is (13 + 3) / 4 = 4, so blocks 2 and 3 are read.
    const std::size_t end = std::min(blockCount, (bytes + Tag15693::BlockSize - 1) / Tag15693::BlockSize);
    if (end <= first)
        return;
    for (const Block &block : ReadBlocks(session, uid, first, end - first))
        known.insert(known.end(), block.begin(), block.end());
}

void WriteBlock(Session &session, const Tag15693::Uid &uid, std::size_t block, const Tag15693::Block &data) {
    session.Require(TagBlockWrite::Code, TagBlockWrite{uid, static_cast<std::uint8_t>(block), data}.Payload());
}

std::optional<Block> ReadBackDifference(Session &session, const Tag15693::Uid &uid, std::size_t block,
                                        const Tag15693::Block &data) {
    // A count of 1 makes ReadBlocks return one block or throw, so front() has an element to take.
    Block readBack = ReadBlocks(session, uid, block, 1).front();
    if (std::ranges::equal(readBack, data))
        return std::nullopt;
    return readBack;
}

void ReadBack(Session &session, const Tag15693::Uid &uid, std::size_t block, const Tag15693::Block &data) {
    if (const std::optional<Block> readBack = ReadBackDifference(session, uid, block, data))
        throw CliError(ExitCode::BoardFailure, ReadBackText(block, *readBack, data));
}

void RequireWritableBlocks(const TagDump &dump, const QString &path) {
    if (dump.blockSize != Tag15693::BlockSize)
        BadInput(QStringLiteral("%1 holds blocks of %2 bytes; the board writes blocks of %3")
                     .arg(path)
                     .arg(dump.blockSize)
                     .arg(Tag15693::BlockSize));
}

// Falls back when the information could not be parsed as well as when it was parsed but leaves the
// count out. GivesMemorySize() tells a count the tag gave from this default.
std::size_t TagInfo::BlockCount() const {
    return parsed && parsed->blockCount ? *parsed->blockCount : Tag15693::DefaultBlockCount;
}

// A tag that does not tell its block size is taken to have the board's, and so passes
// ReadableBlocks.
std::size_t TagInfo::BlockSize() const {
    return parsed && parsed->blockSize ? *parsed->blockSize : Tag15693::BlockSize;
}

TagInfo ReadInfo(Session &session, const Tag15693::Uid &uid) {
    const Reply reply = session.Require(TagInfoRead::Code, TagInfoRead{uid}.Payload());
    return {reply.payload, SystemInformation::Parse(reply.payload)};
}

bool ReadableBlocks(const TagInfo &info) {
    return info.BlockSize() == Tag15693::BlockSize;
}

void RequireReadableBlocks(const TagInfo &info) {
    if (!ReadableBlocks(info))
        throw CliError(ExitCode::BoardFailure, BlockSizeText(info.BlockSize()));
}

} // namespace TagAccess
