/*
 * Writes one NDEF message to each tag, either laid into a template dump that is written whole or
 * put into the memory the tag already has. The constructor measures the message with dummy fields,
 * so that one too long is refused before a tag is met. For each tag WriteAll() makes the message
 * and hands it to a OneTag, whose WriteImage() or WriteMessage() plans the writes and sends them
 * through Run(). Blocks read or verified gather in `known`, which Prove() decodes at the end, so
 * it has to come last.
 */
#include "operations/NdefProgrammer.h"

#include "ndef/NdefError.h"
#include "ndef/NdefMessage.h"
#include "ndef/RecordTypes.h"
#include "operations/HexText.h"
#include "operations/RecordSummary.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"
#include "operations/TagProgrammer.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr std::size_t BlockSize = Tag15693::BlockSize;
constexpr std::size_t LargestMemory = Tag15693::MaxBlocks * BlockSize;
// Every tag's fields are as wide as these, so every tag's message has the size of the one they make.
const QString SomeUid(2 * static_cast<qsizetype>(Tag15693::UidSize), u'0');
const QString SomeSerial(2 * static_cast<qsizetype>(Tag15693::BlockSize), u'0');

// Rounds up, as a block begun counts whole: were a block 4 bytes, 8 bytes would take 2 blocks and
// 9 bytes (9 + 3) / 4 = 3.
std::size_t BlocksCovering(std::size_t bytes) {
    return (bytes + BlockSize - 1) / BlockSize;
}

QString FromUtf8(const char *text) {
    return QString::fromUtf8(text);
}

// For what is wrong with the tag at hand, exit code 1; what is wrong with the message or the dump
// goes through BadInput() and gives 2.
[[noreturn]] void Fail(const QString &reason) {
    throw CliError(ExitCode::BoardFailure, reason);
}

// Malformed data becomes part of the text instead of an exception, since the result goes into
// reports and refusals that must be told in either case.
QString Summary(ByteView message) {
    try {
        return MessageSummary(RecordTypes::DecodeMessage(message));
    } catch (const NdefError &error) {
        return QStringLiteral("a malformed message (%1)").arg(FromUtf8(error.what()));
    }
}

// The image is addressed as block * BlockSize later on, so a block of another length would shift
// everything behind it.
Bytes Concatenated(const TagDump &dump) {
    Bytes image;
    for (const std::vector<std::uint8_t> &block : dump.blocks)
        image.insert(image.end(), block.begin(), block.end());
    return image;
}

// The dump with a container for its memory where it holds none and its first blocks are blank. Throws CliError
// (exit 2) naming the file for what the message cannot go in.
Bytes FormattedDump(const NdefProgrammer::Dump &dump, ByteView longest) {
    Bytes image = Concatenated(dump.dump);
    try {
        if (Type5Tag::Read(image, image.size()))
            return image;
    } catch (const NdefError &error) {
        BadInput(QStringLiteral("%1 holds malformed NDEF data: %2").arg(dump.path, FromUtf8(error.what())));
    }
    MessagePlacement::Laid laid{};
    try {
        // Laid with the longest message just to learn whether it fits and which blocks it would
        // cover; this layout is not what the function returns.
        laid = MessagePlacement::InBlank(image.size(), BlockSize, longest);
    } catch (const std::invalid_argument &) {
        BadInput(QStringLiteral("The message takes %1 bytes; %2 holds %3 bytes, too few for it with a container")
                     .arg(longest.size())
                     .arg(dump.path)
                     .arg(image.size()));
    }
    if (const std::optional<std::size_t> block = MessagePlacement::FirstBlockHoldingData(image, laid.image, BlockSize))
        BadInput(QStringLiteral("%1 holds no capability container, and its block %2 (%3) is not blank: the container "
                                "and the message go there")
                     .arg(dump.path)
                     .arg(*block)
                     .arg(HexText(ByteView(image).subspan(*block * BlockSize, BlockSize))));
    // Laid again with an empty message: the dump gets its container here, and each tag's own
    // message is put in by WriteAll(). What lies behind the copied bytes stays as the dump has it.
    const Bytes formatted = MessagePlacement::InBlank(image.size(), BlockSize, {}).image;
    std::ranges::copy(formatted, image.begin());
    return image;
}
} // namespace

// One tag's programming: what was read of its memory, and the writes' progress.
class NdefProgrammer::OneTag {
public:
    // Reads the tag's information before anything is written, as the block count bounds every
    // later read and layout.
    OneTag(Session &session, const Tag15693::Uid &uid, Outcome &progress, const Progressed &progressed)
        : session(session), uid(uid), progress(progress), progressed(progressed) {
        const TagAccess::TagInfo info = TagAccess::ReadInfo(session, uid);
        TagAccess::RequireReadableBlocks(info);
        blockCount = info.BlockCount();
        sizeGiven = info.GivesMemorySize();
    }

    std::size_t Size() const { return blockCount * BlockSize; }

    // With a dump: every block written, block 0 last.
    void WriteImage(const Bytes &wanted) {
        // A smaller tag could not take the whole image, and a larger one would keep old blocks
        // behind it.
        if (wanted.size() != Size())
            Fail(QStringLiteral("The tag has %1 blocks of %2 bytes, the template %3 blocks of %4 bytes")
                     .arg(blockCount)
                     .arg(BlockSize)
                     .arg(wanted.size() / BlockSize)
                     .arg(BlockSize));
        // Block 0 has to be in `known` before the stages are planned from it. The other blocks
        // need no reading first, since all are replaced; Remember() adds them once they are
        // verified.
        Need(BlockSize);
        Run(MessagePlacement::BehindNoContainer(known, wanted, BlockSize));
    }

    // Alone: the container kept or made, and the message in it.
    void WriteMessage(const Bytes &message, bool force) {
        // A first estimate, read in one go: the container, the message's TLV and one byte more,
        // but no more than the memory has. If the tag's present contents reach further,
        // ReadAsNeeded() asks for the rest through the callback.
        Need(std::min(Size(), CapabilityContainer::ForMemory(Size()).size + Type5Tag::TlvBytes(message.size()) + 1));
        std::optional<Type5Tag::Contents> contents;
        try {
            contents = Type5Tag::ReadAsNeeded(known, Size(), [this](std::size_t bytes) { Need(bytes); });
        } catch (const NdefError &error) {
            if (!force)
                Fail(QStringLiteral("The tag's NDEF data is malformed: %1 (--force formats it anew)")
                         .arg(FromUtf8(error.what())));
            // Reached with `force` set, so Format() may write over anything; the malformed data
            // would otherwise count as not blank.
            return Format(message, true);
        }
        // No container was found. Without `force` the tag is still formatted, provided that the
        // blocks to be written are blank.
        if (!contents)
            return Format(message, force);
        if (!contents->cc.WritingGranted()) {
            if (!force)
                Fail(QStringLiteral("The tag's capability container denies writing (%1) (--force formats it anew)")
                         .arg(FromUtf8(contents->cc.AccessText(contents->cc.writeAccess).c_str())));
            return Format(message, true);
        }
        InPlace(*contents, message, force);
    }

    // The memory read back decodes, as `ndef read` decodes it, to exactly the message.
    void Prove(const Bytes &message) const {
        QString found;
        try {
            const std::optional<Type5Tag::Contents> contents = Type5Tag::Read(known, Size());
            // The walk may name a message that reaches beyond the bytes held in `known`; taking a
            // subspan of it would then leave the buffer.
            if (contents && contents->walk.ndef && contents->walk.needed <= known.size()) {
                const std::vector<NdefRecord> records = Type5Tag::MessageAt(known, contents->walk.ndef);
                // Decoded before the bytes are compared: equal bytes that do not decode still
                // fail, and `found` is ready for the message when they differ.
                found = MessageSummary(RecordTypes::DecodeAll(records));
                const Tlv::Block &tlv = *contents->walk.ndef;
                if (std::ranges::equal(ByteView(known).subspan(tlv.valueOffset, tlv.length), message))
                    return;
            } else {
                found = contents ? QStringLiteral("no NDEF message") : QStringLiteral("no capability container");
            }
        } catch (const NdefError &error) {
            found = QStringLiteral("malformed NDEF data (%1)").arg(FromUtf8(error.what()));
        }
        Fail(QStringLiteral("The tag's memory, read back, holds %1, not the message meant for it").arg(found));
    }

private:
    // Makes a new container with the message behind it. `overAnything` skips the refusal of blocks
    // that hold data, not the checks of size.
    void Format(const Bytes &message, bool overAnything) {
        if (!sizeGiven)
            Fail(QStringLiteral("The tag's information gives no memory size, which a capability container must name"));
        MessagePlacement::Laid laid{};
        try {
            laid = MessagePlacement::InBlank(Size(), BlockSize, message);
        } catch (const std::invalid_argument &) {
            Fail(QStringLiteral("The message takes %1 bytes with its container; the tag's memory holds %2")
                     .arg(CapabilityContainer::ForMemory(Size()).size + Type5Tag::TlvBytes(message.size()))
                     .arg(Size()));
        }
        // All blocks the layout covers must be read before the check for data, which can judge
        // just what is in `known`.
        Need(laid.image.size());
        if (const std::optional<std::size_t> block =
                MessagePlacement::FirstBlockHoldingData(known, laid.image, BlockSize);
            block && !overAnything)
            Fail(QStringLiteral("Block %1 holds %2, not blank: the container and the message go there (--force "
                                "writes over it)")
                     .arg(*block)
                     .arg(HexText(ByteView(known).subspan(*block * BlockSize, BlockSize))));
        Run(MessagePlacement::BehindNoContainer(known, laid.image, BlockSize));
    }

    // Keeps the tag's container and replaces the message inside its area. `force` lets other data
    // be written over, but does not help a message that is too long.
    void InPlace(const Type5Tag::Contents &contents, const Bytes &message, bool force) {
        const std::size_t offset = Type5Tag::MessageOffset(contents);
        const std::size_t needed = Type5Tag::TlvBytes(message.size());
        // A message that ends exactly at the area's end fits: from byte 4 in an area ending at 64,
        // a TLV of 60 bytes passes and one of 61 is refused.
        if (offset + needed > contents.AreaEnd())
            Fail(QStringLiteral("The message takes %1 bytes with its TLV; the tag's NDEF area leaves %2 from byte %3")
                     .arg(needed)
                     .arg(contents.AreaEnd() - offset)
                     .arg(offset));
        // The layout is made from `known`, so the bytes the new message will cover have to be read
        // first.
        Need(Type5Tag::MessageExtent(contents, message.size()));
        const MessagePlacement::Laid laid = MessagePlacement::InFormatted(known, Size(), BlockSize, message);
        if (const std::optional<std::size_t> at = MessagePlacement::FirstDataOverwritten(known, contents, laid);
            at && !force)
            Fail(Overwritten(contents, *at) + QStringLiteral(" (--force writes over it)"));
        Run(MessagePlacement::InPlace(known, BlockSize, offset, contents.AreaEnd(), message));
    }

    QString Overwritten(const Type5Tag::Contents &contents, std::size_t at) const {
        const std::optional<Tlv::Block> &old = contents.walk.ndef;
        // An empty NDEF message is nothing to lose, so it is not named; the byte in the way is
        // told instead.
        if (old && old->length > 0)
            return QStringLiteral("The tag holds another NDEF message: %1")
                .arg(Summary(ByteView(known).subspan(old->valueOffset, old->length)));
        return QStringLiteral("Byte %1 of the tag holds %2, where the message goes")
            .arg(at)
            .arg(HexText(ByteView(known).subspan(at, 1)));
    }

    // Reads the blocks that hold the memory's first `bytes` bytes, beyond those read already.
    void Need(std::size_t bytes) { TagAccess::ReadAsFarAs(session, uid, blockCount, known, bytes); }

    // Each stage's blocks written, then read back in runs of neighbouring blocks, before the next stage goes out.
    void Run(const MessagePlacement::Stages &stages) {
        for (const std::vector<Type5Tag::BlockWrite> &stage : stages) {
            std::vector<Tag15693::Block> contents;
            std::vector<std::size_t> blocks;
            for (const Type5Tag::BlockWrite &write : stage) {
                // Indexed by block number, and a stage need not be in order: after block 5 a write
                // to block 1 must not shrink the list. Entries for blocks outside the stage are
                // fillers.
                contents.resize(std::max(contents.size(), write.block + 1));
                // The result is dereferenced unchecked, so each planned write must carry exactly
                // one block of data.
                contents[write.block] = *ExactBytes<BlockSize>(write.data);
                Write(write.block, contents[write.block]);
                blocks.push_back(write.block);
            }
            std::ranges::sort(blocks);
            // Sorted blocks 1, 2, 3 and 7 are read back as 1 up to 4 and 7 up to 8, the end not
            // included. A run also ends at MaxBlocksPerRead blocks, the most that one read takes.
            for (std::size_t i = 0; i < blocks.size();) {
                std::size_t end = i + 1;
                while (end < blocks.size() && blocks[end] == blocks[end - 1] + 1 &&
                       end - i < ReplyLayout::MaxBlocksPerRead)
                    ++end;
                TagProgrammer::ReadBack(session, uid, contents, blocks[i], blocks[end - 1] + 1, progress, progressed);
                i = end;
            }
            // Reached once ReadBack() has returned for every run of the stage, so an exception
            // leaves `known` without these blocks. The ascending order matters, as Remember() can
            // append a block just when the one before it is there.
            for (std::size_t block : blocks)
                Remember(block, contents[block]);
        }
    }

    // A block written again is told by its last write that went out; one the board refused left it as it was.
    void Write(std::size_t block, const Tag15693::Block &data) {
        // The state before this write, to compare with and to build on. Say block 0 was written
        // and verified in an earlier stage, and its second write goes unanswered: it must leave
        // both lists and stand under mayBeWritten alone, as the earlier check says nothing about
        // what it holds now.
        const WriteProgress before = progress;
        const auto tellLastWrite = [&] {
            const bool acknowledged = progress.written.size() > before.written.size();
            // Neither list grew, so no new write of the block counts and the earlier entries still
            // hold.
            if (!acknowledged && progress.mayBeWritten.size() == before.mayBeWritten.size())
                return;
            WriteProgress told = before;
            std::erase(told.written, block);
            std::erase(told.verified, block);
            (acknowledged ? told.written : told.mayBeWritten).push_back(block);
            // Replaces the WriteProgress part alone; whatever else the Outcome carries stays.
            static_cast<WriteProgress &>(progress) = told;
        };
        try {
            SendWrite(progress, block, [&] { TagAccess::WriteBlock(session, uid, block, data); });
        } catch (...) {
            // The lists must be right before the exception leaves, since the caller reports from
            // them.
            tellLastWrite();
            throw;
        }
        tellLastWrite();
        progressed(progress);
    }

    // A block verified is known to hold what was written.
    void Remember(std::size_t block, const Tag15693::Block &data) {
        // `known` is the memory's beginning without gaps. A block inside it is replaced and one
        // right at its end is appended; one further on is dropped, as its offset would be wrong.
        const std::size_t at = block * BlockSize;
        if (at + BlockSize <= known.size())
            std::ranges::copy(data, known.begin() + static_cast<std::ptrdiff_t>(at));
        else if (at == known.size())
            known.insert(known.end(), data.begin(), data.end());
    }

    // The session, the progress and the callback are held by reference and must outlive the
    // object, as WriteAll()'s parameters do.
    Session &session;
    Tag15693::Uid uid;
    Outcome &progress;
    const Progressed &progressed;
    std::size_t blockCount = 0;
    bool sizeGiven = false;
    Bytes known; // the memory's first bytes, as read or verified
};

NdefProgrammer::NdefProgrammer(MessageTemplate::Message templateMessage, std::optional<Dump> templateDump, bool force)
    : message(std::move(templateMessage)), dump(std::move(templateDump)), force(force) {
    const Bytes longest = MessageFor(SomeUid, SomeSerial);
    if (!dump) {
        try {
            // Called for its exception alone. Whether a given tag is large enough shows once its
            // own size is read.
            MessagePlacement::InBlank(LargestMemory, BlockSize, longest);
        } catch (const std::invalid_argument &) {
            BadInput(QStringLiteral("The message takes %1 bytes; the largest tag the board writes, %2 blocks of %3 "
                                    "bytes, holds no message over %4 bytes")
                         .arg(longest.size())
                         .arg(Tag15693::MaxBlocks)
                         .arg(BlockSize)
                         .arg(LargestMemory - CapabilityContainer::ShortSize - Type5Tag::TlvBytes(0) - 2));
        }
        return;
    }
    TagAccess::RequireWritableBlocks(dump->dump, dump->path);
    formatted = FormattedDump(*dump, longest);
    try {
        // Rounded up to whole blocks, so a block the longest message fills in part is counted too.
        laidBlocks =
            BlocksCovering(MessagePlacement::InFormatted(formatted, formatted.size(), BlockSize, longest).extent);
    } catch (const std::invalid_argument &) {
        BadInput(
            QStringLiteral("The message takes %1 bytes with its TLV; there is no room for it in the NDEF area of %2")
                .arg(Type5Tag::TlvBytes(longest.size()))
                .arg(dump->path));
    }
}

bool NdefProgrammer::MayHoldSerial(const Outcome &outcome, const Serial &serial) const {
    // A serial number inside the message may lie in any block, so a single block written, or
    // perhaps written, is enough. Otherwise the base class decides.
    if (message.Uses(MessageTemplate::Field::Serial))
        return !outcome.written.empty() || !outcome.mayBeWritten.empty();
    return Programmer::MayHoldSerial(outcome, serial);
}

Bytes NdefProgrammer::MessageFor(const QString &uid, const QString &serial) const {
    try {
        return message.Made({uid.toStdString(), serial.toStdString()});
    } catch (const std::invalid_argument &error) {
        BadInput(QStringLiteral("The message for tag %1 cannot be made: %2").arg(uid, FromUtf8(error.what())));
    }
}

void NdefProgrammer::WriteAll(Session &session, const FieldWatch::Identifier &identifier,
                              const std::optional<Serial> &serial, Outcome &progress,
                              const Progressed &progressed) const {
    const Bytes made = MessageFor(HexText(identifier), serial ? serial->text : QString());
    // Set before the tag is first asked, so that a failure from there on is still told with its
    // message.
    progress.message = Summary(made);
    // Needs an identifier of exactly UidSize bytes, as FieldWatch gives for a tag; the result is
    // dereferenced unchecked.
    OneTag tag(session, *ExactBytes<Tag15693::UidSize>(identifier), progress, progressed);
    if (dump) {
        Bytes wanted = MessagePlacement::InFormatted(formatted, formatted.size(), BlockSize, made).image;
        // Copied after the message is laid, so the serial number's bytes win where both meet; a
        // message changed that way would then fail in Prove().
        if (serial && serial->block)
            std::ranges::copy(serial->block->bytes,
                              wanted.begin() + static_cast<std::ptrdiff_t>(serial->block->block * BlockSize));
        tag.WriteImage(wanted);
    } else {
        // Without a dump a serial number reaches the tag just as part of the message.
        tag.WriteMessage(made, force);
    }
    tag.Prove(made);
}
