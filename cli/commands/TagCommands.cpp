/*
 * Carries out six commands on one ISO15693 tag: showing its identifier, its system information or
 * its blocks, writing a block, saving the tag to a dump and writing a dump back. The commands
 * other than Serial settle on one tag through TargetUid and pass that identifier to the calls that
 * follow, so a command stays with the tag it began with. Results are returned as a CommandResult
 * holding JSON and text lines together. Failures travel as exceptions, and the two writing
 * commands catch a CliError only to add what was and was not written before passing it on.
 */
#include "cli/commands/TagCommands.h"

#include "cli/commands/DumpFile.h"
#include "cli/parsing/CommandCall.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/OptionNames.h"
#include "dumps/BlockRanges.h"
#include "dumps/DumpFormats.h"
#include "operations/ExitCodes.h"
#include "operations/Interruption.h"
#include "operations/RestoreReport.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"
#include "protocol/SystemInformation.h"

#include <QJsonArray>

#include <algorithm>
#include <numeric>

namespace TagCommands {
namespace {
using namespace TagAccess;
// Blocks are numbered from 0, so the highest number is one below the count.
constexpr int LastBlock = static_cast<int>(Tag15693::MaxBlocks) - 1;

// The span points at this function's own copy of the byte, so it must not outlive the call.
QString HexByteText(std::uint8_t byte) {
    return HexText(std::span(&byte, 1));
}

// What of the dump the board has no request to set, where the tag does not hold it already: the DSFID, the AFI and
// the lock bits, for --json and for the message.
struct NotRestored {
    QJsonObject json;
    QStringList parts;

    // Fills both members together, so an empty parts list also means an empty json object.
    void Add(const QString &key, const QJsonValue &value, const QString &text) {
        json.insert(key, value);
        parts << text;
    }
};

// Expects the information read from the tag being restored. If that could not be parsed, or lacks
// a field the dump has, the dump's value counts as not restored. For example, a dump with AFI 07
// and a tag with AFI 00 give one entry, while equal values give none.
NotRestored WhatIsNotRestored(const TagDump &dump, const TagInfo &info) {
    NotRestored left;
    const std::optional<SystemInformation> &tag = info.parsed;
    if (dump.dsfid && (!tag || tag->dsfid != dump.dsfid))
        left.Add(QStringLiteral("dsfid"), HexByteText(*dump.dsfid),
                 QStringLiteral("DSFID ") + HexByteText(*dump.dsfid));
    if (dump.afi && (!tag || tag->afi != dump.afi))
        left.Add(QStringLiteral("afi"), HexByteText(*dump.afi), QStringLiteral("AFI ") + HexByteText(*dump.afi));
    if (!dump.locks)
        return left;
    if (dump.locks->dsfid)
        left.Add(QStringLiteral("dsfidLocked"), true, QStringLiteral("the DSFID's lock"));
    if (dump.locks->afi)
        left.Add(QStringLiteral("afiLocked"), true, QStringLiteral("the AFI's lock"));
    // Nonzero entries are turned into block numbers: entries 0, 1, 1, 0 give blocks 1 and 2.
    std::vector<std::size_t> locked;
    for (std::size_t block = 0; block < dump.locks->blocks.size(); ++block)
        if (dump.locks->blocks[block] != 0)
            locked.push_back(block);
    if (!locked.empty())
        left.Add(QStringLiteral("lockedBlocks"), NumberArray(locked),
                 QStringLiteral("the lock of blocks ") + BlockRanges(locked));
    return left;
}

// The tag named by --uid, or else the one in the field.
Tag15693::Uid TargetUid(Session &session, const CommandCall &call) {
    // With the option given, the field is not read here; the identifier is taken as typed.
    if (call.Has(Opt::Uid))
        return HexArgument<Tag15693::UidSize>(Opt::Dashed(Opt::Uid), call.Value(Opt::Uid));
    return ReadUid(session);
}
} // namespace

CommandResult Serial(Session &session, const CommandCall &) {
    const QString uid = HexText(ReadUid(session));
    return {{{QStringLiteral("uid"), uid}}, {uid}};
}

CommandResult Info(Session &session, const CommandCall &call) {
    const TagInfo info = ReadInfo(session, TargetUid(session, call));
    CommandResult result{{{QStringLiteral("bytes"), HexText(info.raw)}}, {HexText(info.raw)}};
    // Bytes that could not be parsed are still a result: the caller gets the raw hex alone.
    if (!info.parsed)
        return result;
    const SystemInformation &fields = *info.parsed;
    // One call feeds both JSON and text, so the two cannot list different fields. The width of -16
    // pads the label on the right: "flags:" takes 6 characters and 10 spaces, and the values line
    // up.
    const auto add = [&result](const QString &name, const QJsonValue &value, const QString &label) {
        result.json.insert(name, value);
        result.lines << QStringLiteral("%1 %2").arg(label + u':', -16).arg(value.toVariant().toString());
    };
    const auto hexByte = [](std::uint8_t b) { return HexText(std::span(&b, 1)); };
    add(QStringLiteral("flags"), hexByte(fields.flags), QStringLiteral("flags"));
    add(QStringLiteral("uid"), HexText(fields.uid), QStringLiteral("identifier"));
    if (fields.dsfid)
        add(QStringLiteral("dsfid"), hexByte(*fields.dsfid), QStringLiteral("DSFID"));
    if (fields.afi)
        add(QStringLiteral("afi"), hexByte(*fields.afi), QStringLiteral("AFI"));
    if (fields.blockCount)
        add(QStringLiteral("blockCount"), static_cast<int>(*fields.blockCount), QStringLiteral("block count"));
    if (fields.blockSize)
        add(QStringLiteral("blockSize"), static_cast<int>(*fields.blockSize), QStringLiteral("block size"));
    if (fields.icReference)
        add(QStringLiteral("icReference"), hexByte(*fields.icReference), QStringLiteral("IC reference"));
    return result;
}

CommandResult Read(Session &session, const CommandCall &call) {
    const int first = NumberArgument(QStringLiteral("FIRST"), call.arguments.value(0), 0, LastBlock);
    // The upper limit shrinks as FIRST grows, so that the range cannot pass LastBlock: FIRST equal
    // to LastBlock allows a COUNT of 1 only, and three below it allows up to 4.
    const int count = call.arguments.size() > 1
                          ? NumberArgument(QStringLiteral("COUNT"), call.arguments[1], 1, LastBlock + 1 - first)
                          : DefaultReadCount;
    const Tag15693::Uid uid = TargetUid(session, call);
    const std::vector<Block> blocks =
        ReadBlocks(session, uid, static_cast<std::size_t>(first), static_cast<std::size_t>(count));

    CommandResult result;
    QJsonArray array;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The tag's own block number, not the index in the reply: FIRST 8 with COUNT 3 is shown as
        // 8, 9 and 10.
        const int number = first + static_cast<int>(i);
        array.append(QJsonObject{{QStringLiteral("block"), number}, {QStringLiteral("data"), HexText(blocks[i])}});
        result.lines << QStringLiteral("%1 %2").arg(number).arg(HexText(blocks[i]));
    }
    result.json = {{QStringLiteral("uid"), HexText(uid)}, {QStringLiteral("blocks"), array}};
    return result;
}

CommandResult Write(Session &session, const CommandCall &call) {
    // Both arguments are indexed without a size check, so the call must already hold two.
    const int block = NumberArgument(QStringLiteral("BLOCK"), call.arguments[0], 0, LastBlock);
    const auto data = HexArgument<Tag15693::BlockSize>(QStringLiteral("DATA"), call.arguments[1]);
    const Tag15693::Uid uid = TargetUid(session, call);
    const bool verify = call.Has(Opt::Verify);
    const auto number = static_cast<std::size_t>(block);
    // Declared outside the try so that the handler can still see how far the write got.
    WriteProgress progress;
    try {
        SendWrite(progress, number, [&] { WriteBlock(session, uid, number, data); });
        // Inside the same try, so that a failed check is reported along with the state of the
        // write.
        if (verify)
            ReadBack(session, uid, number, data);
    } catch (CliError &error) {
        // The error is caught by reference and rethrown with a bare throw, so the added report
        // stays on the same exception object.
        AddBlockWriteReport(error, number, progress);
        throw;
    }
    return {
        {{QStringLiteral("uid"), HexText(uid)},
         {QStringLiteral("block"), block},
         {QStringLiteral("data"), HexText(data)},
         {QStringLiteral("verified"), verify}},
        {QStringLiteral("block %1 written%2").arg(block).arg(verify ? QStringLiteral(" and verified") : QString())}};
}

CommandResult Dump(Session &session, const CommandCall &call) {
    const bool force = call.Has(Opt::Force);
    if (call.Has(Opt::Output)) // before the port is taken; the default name waits for the tag's identifier
        CheckDumpTarget(call.Value(Opt::Output), force);
    const Tag15693::Uid uid = TargetUid(session, call);
    const QString path =
        call.Has(Opt::Output) ? call.Value(Opt::Output) : QStringLiteral("tag-%1.json").arg(HexText(uid));
    // For the default name this is the first check, made before any block is read.
    CheckDumpTarget(path, force);
    const TagInfo info = ReadInfo(session, uid);
    RequireReadableBlocks(info);

    TagDump dump;
    dump.uid = uid;
    if (info.parsed) {
        dump.dsfid = info.parsed->dsfid;
        dump.afi = info.parsed->afi;
        dump.icReference = info.parsed->icReference;
    }
    dump.blocks = ReadBlocks(session, uid, 0, info.BlockCount());

    CommandResult result{{{QStringLiteral("uid"), HexText(uid)},
                          {QStringLiteral("file"), path},
                          {QStringLiteral("blockCount"), static_cast<int>(dump.blocks.size())}},
                         {}};
    // Standard output gets JSON whatever the format for files. Returning here keeps the "written
    // to" line out of the result.
    if (IsStandardOutput(path)) {
        CarryDump(result, dump.ToJson());
        return result;
    }
    WriteDumpFile(path, EncodeForFile(path, dump), force);
    // The identifier and path go in with one arg call, so a path containing "%2" is not taken for
    // a placeholder.
    result.lines << QStringLiteral("%1 blocks of tag %2 written to %3").arg(dump.blocks.size()).arg(HexText(uid), path);
    return result;
}

CommandResult Restore(Session &session, const CommandCall &call) {
    const QString path = call.arguments[0];
    const TagDump dump = LoadTagDump(path);
    RequireWritableBlocks(dump, path);
    const bool force = call.Has(Opt::Force);

    // Everything is checked before the first block is written.
    const Tag15693::Uid uid = TargetUid(session, call);
    // A dump with no known identifier is not compared. Here --force lifts this check only, not the
    // size check below.
    if (dump.uidKnown && dump.uid != uid && !force)
        BadInput(QStringLiteral("%1 was taken from tag %2, not from tag %3; give %4 to write it anyway")
                     .arg(path, HexText(dump.uid), HexText(uid), Opt::Dashed(Opt::Force)));
    // Read once, before writing, and used twice: for the size check and for the comparison at the
    // end.
    const TagInfo info = ReadInfo(session, uid);
    // Both must match exactly: a dump of 28 blocks is refused by a tag of 64, even though it would
    // fit.
    if (dump.blockSize != info.BlockSize() || dump.blocks.size() != info.BlockCount())
        BadInput(QStringLiteral("%1 holds %2 blocks of %3 bytes; the tag has %4 blocks of %5 bytes")
                     .arg(path)
                     .arg(dump.blocks.size())
                     .arg(dump.blockSize)
                     .arg(info.BlockCount())
                     .arg(info.BlockSize()));

    std::vector<std::size_t> done;
    for (std::size_t block = 0; block < dump.blocks.size(); ++block) {
        try {
            // A stop is looked for between blocks, before the deferral begins. The deferral then
            // lives to the end of the try body, so it spans the write and its check.
            Interruption::StopIfRequested();
            const Interruption::Deferral writeAndVerify;
            // The dereference needs a block of exactly BlockSize bytes, which must be settled
            // before the loop starts.
            const auto data = *ExactBytes<Tag15693::BlockSize>(dump.blocks[block]);
            WriteBlock(session, uid, block, data);
            ReadBack(session, uid, block, data);
        } catch (CliError &error) {
            // The failing block counts as not done, even if only its check failed. With 28 blocks
            // and a failure at block 5, done holds 0 to 4 and notDone the 23 numbers from 5 to 27.
            std::vector<std::size_t> notDone(dump.blocks.size() - block);
            std::iota(notDone.begin(), notDone.end(), block);
            AddRestoreReport(error, block, done, notDone);
            throw;
        }
        // Reached only after the read back, so done lists verified blocks.
        done.push_back(block);
    }
    CommandResult result{
        {{QStringLiteral("uid"), HexText(uid)},
         {QStringLiteral("file"), path},
         {QStringLiteral("verified"), NumberArray(done)}},
        {QStringLiteral("%1 blocks of %2 written to tag %3 and verified").arg(done.size()).arg(path, HexText(uid))}};
    // The tag is not the file's copy while any of these differ: a script must not take it for one.
    if (const NotRestored left = WhatIsNotRestored(dump, info); !left.parts.isEmpty()) {
        result.json.insert(QStringLiteral("notRestored"), left.json);
        result.lines << QStringLiteral("Not restored, as the board has no request to set them: ") +
                            left.parts.join(QStringLiteral(", "));
        // Set on the result instead of thrown, so the report of the blocks written is still
        // returned with the failing code.
        result.code = ExitCode::BoardFailure;
    }
    return result;
}
} // namespace TagCommands
