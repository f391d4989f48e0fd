/*
 * Reads, writes and formats a tag's NDEF message for one tag, fixed at construction. Bytes read
 * gather in `known`, which grows from the start of the memory as the walk, a plan or a format
 * needs more. Write and Format make their refusals and their whole plan before the first block is
 * sent, then hand the plan to WriteAndVerify, which leaves in `stopped` where it broke off.
 */
#include "operations/TagNdef.h"

#include "ndef/NdefError.h"
#include "operations/Interruption.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"
#include "protocol/CommandCodes.h"

#include <algorithm>

namespace {
using namespace TagNdefRefusal;

// Bytes that parse as no container and bytes that make the parser throw both count as none, so a
// malformed block 0 cannot replace the refusal being built with an NdefError.
bool HoldsContainer(ByteView memory) {
    try {
        return CapabilityContainer::Parse(memory).has_value();
    } catch (const NdefError &) {
        return false;
    }
}

std::vector<std::size_t> BlocksOf(const std::vector<Type5Tag::BlockWrite> &writes) {
    std::vector<std::size_t> blocks;
    for (const Type5Tag::BlockWrite &write : writes)
        blocks.push_back(write.block);
    return blocks;
}

Tag15693::Uid UidInField(Session &session) {
    const std::optional<Tag15693::Uid> uid = TagAccess::UidIn(session.Require(Cmd::ReadSerial15693, {}));
    // The refusal carries a zeroed identifier because no tag is known yet.
    if (!uid)
        throw TagNdefRefused({}, NoIdentifier{});
    return *uid;
}
} // namespace

TagNdef::TagNdef(Session &session, const std::optional<Tag15693::Uid> &given)
    : session(session), uid(given ? *given : UidInField(session)) {
    const TagAccess::TagInfo info = TagAccess::ReadInfo(session, uid);
    // Has to come before the size is used: Size() multiplies the block count by the board's block
    // size, which is right only for a tag that passes this.
    if (!TagAccess::ReadableBlocks(info))
        Refuse(BlockSize{info.BlockSize()});
    blockCount = info.BlockCount();
    sizeGiven = info.GivesMemorySize();
}

void TagNdef::Refuse(TagNdefRefusal::Kind kind) const {
    throw TagNdefRefused(uid, std::move(kind));
}

void TagNdef::Need(std::size_t bytes) {
    TagAccess::ReadAsFarAs(session, uid, blockCount, known, bytes);
}

std::optional<Type5Tag::Contents> TagNdef::Contents() {
    return Type5Tag::ReadAsNeeded(known, Size(), [this](std::size_t bytes) { Need(bytes); });
}

TagNdef::Found TagNdef::Read() {
    const std::optional<Type5Tag::Contents> contents = Contents();
    if (!contents)
        return {};
    return {contents->cc, contents->walk.ndef, RecordTypes::DecodeAll(Type5Tag::MessageAt(known, contents->walk.ndef))};
}

TagNdef::Written TagNdef::Write(const Bytes &message) {
    const std::optional<Type5Tag::Contents> contents = Contents();
    // The refusal quotes block 0 out of `known`, so it relies on the walk having read at least
    // that block.
    if (!contents)
        Refuse(NoContainer{Bytes(known.begin(), known.begin() + Tag15693::BlockSize)});
    if (!contents->cc.WritingGranted())
        Refuse(WritingDenied{contents->cc});
    const std::size_t offset = Type5Tag::MessageOffset(*contents);
    const std::size_t areaEnd = contents->AreaEnd();
    const std::size_t needed = Type5Tag::TlvBytes(message.size());
    // A message that ends exactly at areaEnd still fits.
    if (offset + needed > areaEnd)
        Refuse(NoRoom{needed, offset, areaEnd - offset, contents->cc.DataAreaBytes()});
    // The plan works on the bytes in `known`, so the blocks the message touches must be there
    // first.
    Need(Type5Tag::MessageExtent(*contents, message.size()));
    const std::vector<Type5Tag::BlockWrite> writes =
        Type5Tag::PlanMessage(known, Tag15693::BlockSize, offset, areaEnd, message);
    WriteAndVerify(writes);
    // `needed` is header plus message, so taking the message off leaves its start: at offset 4,
    // with 20 message bytes and 22 needed, it is 4 + 22 - 20 = 6.
    return {offset, offset + needed - message.size(), BlocksOf(writes)};
}

std::vector<std::size_t> TagNdef::Format(bool overAnything) {
    // Comes first because Size() would otherwise rest on the default block count, and the checks
    // and plan below are built on it.
    if (!sizeGiven)
        Refuse(SizeNotGiven{});
    // At least one byte must remain past the format's extent: an extent of 8 needs a size of 9 or
    // more.
    if (Size() < Type5Tag::FormatExtent(Size()) + 1)
        Refuse(TooSmall{Size()});
    Need(Type5Tag::FormatExtent(Size()));
    if (const std::optional<std::size_t> block = Type5Tag::FirstNotBlank(known, Tag15693::BlockSize, Size());
        block && !overAnything) {
        const ByteView held = ByteView(known).subspan(*block * Tag15693::BlockSize, Tag15693::BlockSize);
        Refuse(NotBlank{*block, Bytes(held.begin(), held.end()), *block == 0 && HoldsContainer(known)});
    }
    const std::vector<Type5Tag::BlockWrite> writes = Type5Tag::PlanFormat(known, Tag15693::BlockSize, Size());
    WriteAndVerify(writes);
    return BlocksOf(writes);
}

// Goes block by block, each verified before the next is sent. With three writes and a failure at
// index 1, the first is verified, the second is where it stopped, and the third was never sent.
void TagNdef::WriteAndVerify(const std::vector<Type5Tag::BlockWrite> &writes) {
    stopped.reset();
    for (std::size_t i = 0; i < writes.size(); ++i) {
        try {
            Interruption::StopIfRequested();
            // Held to the end of the pass, so that an interruption waits until the block is both
            // written and read back.
            const Interruption::Deferral writeAndVerify;
            const Tag15693::Block data = *ExactBytes<Tag15693::BlockSize>(writes[i].data);
            TagAccess::WriteBlock(session, uid, writes[i].block, data);
            if (const std::optional<TagAccess::Block> readBack =
                    TagAccess::ReadBackDifference(session, uid, writes[i].block, data))
                Refuse(ReadBackDiffers{writes[i].block, *readBack, writes[i].data});
        } catch (...) {
            // Recorded for whatever was thrown, a refusal or a session failure alike, and the same
            // exception then goes on to the caller.
            stopped = Stop{writes[i].block, Type5Tag::StoppedAt(writes, i)};
            throw;
        }
    }
}
