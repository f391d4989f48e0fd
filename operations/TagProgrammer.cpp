/*
 * Writes a template dump, with a tag's own serial block put in where there is one, to a tag of the
 * same memory layout. WriteAll checks the layout, builds the full contents, then writes and reads
 * back one group of blocks at a time. The caller's Outcome is updated along the way and reported
 * through `progressed`, so it shows how far the tag got even when an exception ends the work.
 */
#include "operations/TagProgrammer.h"

#include "operations/HexText.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"

#include <algorithm>

TagProgrammer::TagProgrammer(TagDump templateDump, const QString &path) : dump(std::move(templateDump)) {
    // Checks the member, as the parameter has been moved from. WriteAll and Contents rely on this
    // block size when they turn dump blocks into the board's.
    TagAccess::RequireWritableBlocks(dump, path);
}

void TagProgrammer::WriteAll(Session &session, const FieldWatch::Identifier &identifier,
                             const std::optional<Serial> &serial, Outcome &progress,
                             const Progressed &progressed) const {
    // The identifier must have exactly UidSize bytes, since the result is dereferenced unchecked.
    const Tag15693::Uid uid = *ExactBytes<Tag15693::UidSize>(identifier);
    const TagAccess::TagInfo info = TagAccess::ReadInfo(session, uid);
    // Both counts must match exactly, a larger tag being refused too. A tag that gives no block
    // count is compared by the default one.
    if (info.BlockSize() != dump.blockSize || info.BlockCount() != dump.blocks.size())
        throw CliError(ExitCode::BoardFailure, QStringLiteral("The tag has %1 blocks of %2 bytes, the template %3 "
                                                              "blocks of %4 bytes; nothing was written")
                                                   .arg(info.BlockCount())
                                                   .arg(info.BlockSize())
                                                   .arg(dump.blocks.size())
                                                   .arg(dump.blockSize));
    const std::vector<Tag15693::Block> contents = Contents(serial ? serial->block : std::nullopt);
    // With a maximum of 4 and 10 blocks, the groups are 0 to 3, 4 to 7, and 8 to 9. A difference
    // in one group throws before the next is written.
    for (std::size_t first = 0; first < contents.size(); first += ReplyLayout::MaxBlocksPerRead) {
        const std::size_t end = std::min(first + ReplyLayout::MaxBlocksPerRead, contents.size());
        for (std::size_t block = first; block < end; ++block) {
            SendWrite(progress, block, [&] { TagAccess::WriteBlock(session, uid, block, contents[block]); });
            progressed(progress);
        }
        ReadBack(session, uid, contents, first, end, progress, progressed);
    }
}

// The serial's bytes replace the template's block of the same number; without a serial block the
// template goes out unchanged.
std::vector<Tag15693::Block> TagProgrammer::Contents(const std::optional<SerialBlock> &serial) const {
    std::vector<Tag15693::Block> contents;
    for (std::size_t block = 0; block < dump.blocks.size(); ++block)
        contents.push_back(serial && serial->block == block ? serial->bytes
                                                            : *ExactBytes<Tag15693::BlockSize>(dump.blocks[block]));
    return contents;
}

void TagProgrammer::ReadBack(Session &session, const Tag15693::Uid &uid, const std::vector<Tag15693::Block> &contents,
                             std::size_t first, std::size_t end, Outcome &progress, const Progressed &progressed) {
    const std::vector<TagAccess::Block> readBack = TagAccess::ReadBlocks(session, uid, first, end - first);
    std::optional<std::size_t> firstDifferent;
    for (std::size_t block = first; block < end; ++block) {
        // `readBack` counts from the start of the group, `contents` from block 0. The loop goes on
        // past a difference: for blocks 4 to 7 with 5 wrong, 4, 6 and 7 are still noted as
        // verified and the error names 5.
        if (std::ranges::equal(readBack[block - first], contents[block]))
            progress.verified.push_back(block);
        else if (!firstDifferent)
            firstDifferent = block;
    }
    // Reported before the throw, so the caller learns of the blocks verified in a group that
    // failed.
    progressed(progress);
    if (firstDifferent)
        throw CliError(ExitCode::BoardFailure,
                       QStringLiteral("Block %1 reads back %2, not the %3 written")
                           .arg(*firstDifferent)
                           .arg(HexText(readBack[*firstDifferent - first]), HexText(contents[*firstDifferent])));
}
