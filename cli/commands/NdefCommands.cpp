/*
 * Carries out the NDEF commands and turns what a tag, a card or a dump file holds into a
 * CommandResult. Commands on a live tag run their step inside OnTag, which builds the TagNdef,
 * adds how far the writes got and puts refusals into words through RefusalWords. A live card and a
 * card dump share CardFindings and differ in the function that supplies the blocks. Whatever was
 * read ends as NdefFindings, which NdefReport turns into lines and JSON. Showing a dump and
 * encoding a message work without a session.
 */
#include "cli/commands/NdefCommands.h"

#include "cli/commands/CardCommands.h"
#include "cli/commands/DumpFile.h"
#include "cli/output/NdefReport.h"
#include "cli/parsing/CommandCall.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/NdefMessageOptions.h"
#include "cli/parsing/OptionNames.h"
#include "dumps/DumpFormats.h"
#include "link/FrameTrace.h"
#include "ndef/ApplicationDirectory.h"
#include "ndef/CardNdef.h"
#include "ndef/NdefError.h"
#include "ndef/Type5Tag.h"
#include "operations/CardAccess.h"
#include "operations/ExitCodes.h"
#include "operations/RestoreReport.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"
#include "operations/TagNdef.h"
#include "protocol/CommandCodes.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <variant>

namespace NdefCommands {
namespace {

QString TagName(const Tag15693::Uid &uid) {
    return QStringLiteral("tag ") + HexText(uid);
}

// The numbers stay in the order given, unsorted, because the text promises the order of the
// writes: 1, 2, 0 reads "blocks 1, 2, 0 written and verified, in that order". An empty list means
// there was nothing to change.
QString WrittenText(const std::vector<std::size_t> &blocks) {
    if (blocks.empty())
        return QStringLiteral("the tag held it already: nothing written");
    QStringList numbers;
    for (const std::size_t block : blocks)
        numbers << QString::number(block);
    return QStringLiteral("blocks %1 written and verified, in that order").arg(numbers.join(QStringLiteral(", ")));
}

// The tag's refusals as the commands say them, with their exit codes.
struct RefusalWords {
    // The tag as the texts name it, made from the identifier the refusal carries, so it is known
    // even when no TagNdef could be built.
    QString tag;

    // std::visit needs an overload for each kind of refusal, so a kind added to the variant does
    // not compile until it has its words and its exit code here.
    CliError operator()(const TagNdefRefusal::NoIdentifier &) const {
        return {ExitCode::BoardFailure, TagAccess::NoUidText()};
    }
    CliError operator()(const TagNdefRefusal::BlockSize &refusal) const {
        return {ExitCode::BoardFailure, TagAccess::BlockSizeText(refusal.bytes)};
    }
    CliError operator()(const TagNdefRefusal::NoContainer &refusal) const {
        return {ExitCode::BoardFailure,
                QStringLiteral("%1 holds no NDEF capability container in block 0 (%2); ndef format makes one. "
                               "Nothing was written")
                    .arg(tag, HexText(refusal.block0))};
    }
    CliError operator()(const TagNdefRefusal::WritingDenied &refusal) const {
        return {ExitCode::BoardFailure,
                QStringLiteral("%1: its capability container denies writing (write access %2). Nothing was written")
                    .arg(tag, QString::fromStdString(refusal.cc.AccessText(refusal.cc.writeAccess)))};
    }
    CliError operator()(const TagNdefRefusal::NoRoom &refusal) const {
        // The exit code is BadInput where another input could succeed, here a shorter message; the
        // refusals that lie in what the tag is or holds end as BoardFailure.
        return {ExitCode::BadInput,
                QStringLiteral("The message takes %1 bytes with its TLV header; %2 has %3 from offset %4 (%5 bytes of "
                               "data area). Nothing was written")
                    .arg(refusal.needed)
                    .arg(tag)
                    .arg(refusal.room)
                    .arg(refusal.offset)
                    .arg(refusal.dataArea)};
    }
    CliError operator()(const TagNdefRefusal::SizeNotGiven &) const {
        return {ExitCode::BoardFailure,
                QStringLiteral("%1: its information (%2) does not give its memory size, which the capability "
                               "container must name. Nothing was written")
                    .arg(tag, FrameTrace::CommandCode(Cmd::TagInfo15693))};
    }
    CliError operator()(const TagNdefRefusal::TooSmall &refusal) const {
        return {ExitCode::BadInput, QStringLiteral("%1 has %2 bytes: too few for a capability container and a message")
                                        .arg(tag)
                                        .arg(refusal.bytes)};
    }
    // A format without --force writes over nothing: each block it would write must be blank.
    CliError operator()(const TagNdefRefusal::NotBlank &refusal) const {
        // The first arg fills %1 with the block number and the second fills %2 to %5 in one pass.
        // %4 becomes empty text for a block that is not a container, so the sentence closes up
        // around it.
        return {ExitCode::BadInput,
                QStringLiteral("Block %1 of %2 is not blank: it holds %3%4; give %5 to format it anyway. Nothing was "
                               "written")
                    .arg(refusal.block)
                    .arg(tag, HexText(refusal.held),
                         refusal.container ? QStringLiteral(", a capability container: the tag is formatted already")
                                           : QString(),
                         Opt::Dashed(Opt::Force))};
    }
    CliError operator()(const TagNdefRefusal::ReadBackDiffers &refusal) const {
        return {ExitCode::BoardFailure, TagAccess::ReadBackText(refusal.block, refusal.readBack, refusal.written)};
    }
};

// Adds to the error that stopped the tag's writes which blocks they verified and which not.
void AddStopReport(CliError &error, const TagNdef &tag, const QString &what) {
    // AddWriteStopReport takes lists, so the single block at which the writes stopped goes in as a
    // list of one. Without a stop the error keeps its words unchanged.
    if (const std::optional<TagNdef::Stop> &stop = tag.Stopped())
        AddWriteStopReport(error, what, std::vector<std::size_t>{stop->block}, stop->blocks.verified,
                           stop->blocks.notVerified);
}

// Runs `step` on the tag --uid names, or else the one in the field, saying the procedure's refusals, malformed NDEF
// and writes stopped (`what` naming them: "The format") as the commands say them.
template <typename Step>
CommandResult OnTag(Session &session, const CommandCall &call, const QString &what, Step &&step) {
    // Read before the TagNdef is built, so an identifier that is not valid hex of the right length
    // ends the command before this function does anything with the tag.
    const std::optional<Tag15693::Uid> given =
        call.Has(Opt::Uid) ? std::optional(HexArgument<Tag15693::UidSize>(Opt::Dashed(Opt::Uid), call.Value(Opt::Uid)))
                           : std::nullopt;
    // Two levels are needed because the TagNdef constructor can refuse too. A refusal from there
    // has no tag object to ask for a stop, so the outer handler only words it; the inner handlers
    // still have `tag` in scope and can add the blocks verified so far.
    try {
        TagNdef tag(session, given);
        try {
            return step(tag);
        } catch (const NdefError &error) {
            ThrowMalformed(TagName(tag.Uid()), error);
        } catch (const TagNdefRefused &refused) {
            CliError error = std::visit(RefusalWords{TagName(refused.uid)}, refused.kind);
            AddStopReport(error, tag, what);
            throw error;
        } catch (CliError &error) {
            // Caught by reference and rethrown with a bare throw, so the report is added to the
            // very error that travels on, with its exit code kept.
            AddStopReport(error, tag, what);
            throw;
        }
    } catch (const TagNdefRefused &refused) {
        throw std::visit(RefusalWords{TagName(refused.uid)}, refused.kind);
    }
}

// The records of the message at the TLV, decoded; a malformed one throws CliError (1).
std::vector<RecordTypes::Decoded> DecodedRecords(const QString &source, ByteView memory,
                                                 const std::optional<Tlv::Block> &tlv) {
    // A TLV of length 0 is a valid empty message, as a fresh format leaves one. It gives no
    // records, just as a missing TLV does; the findings keep the TLV itself, so the report can
    // still tell the two apart.
    if (!tlv || tlv->length == 0)
        return {};
    try {
        // The decoder sees only the message but is also told where it starts, so that offsets
        // count from the start of `memory`. With a value at offset 6 and a length of 10 it gets
        // bytes 6 to 15 and the base 6.
        return RecordTypes::DecodeMessage(memory.subspan(tlv->valueOffset, tlv->length), tlv->valueOffset);
    } catch (const NdefError &error) {
        ThrowMalformed(source, error);
    }
}

QString NoDirectoryText(CardNdef::NoDirectory why, std::uint8_t generalPurposeByte, const QString &unread) {
    switch (why) {
    case CardNdef::NoDirectory::Unread:
        return unread;
    case CardNdef::NoDirectory::Blank:
        return QStringLiteral("blocks 1 and 2 are blank");
    case CardNdef::NoDirectory::SaysNone:
        return QStringLiteral("its general-purpose byte %1 says none, and blocks 1 and 2 do not check")
            .arg(HexText(ByteView(&generalPurposeByte, 1)));
    }
    // Reached only by a value outside the enumerators. With no default label a compiler can warn
    // when a new enumerator has no case above.
    return {};
}

// The card's NDEF as its blocks hold it; `unknown` says why a block needed is not known. `unread`, when given, says
// why a sector 0 whose block 1 is not given holds no directory that can be read.
NdefFindings CardFindings(const QString &source, const CardNdef::BlockSource &block, const QString &unknown,
                          const QString &unread = {}) {
    const QString inData = source + QStringLiteral(" (offsets in its NDEF sectors' data)");
    CardNdef::Contents contents;
    try {
        // The flag is on only for a caller that has words for an unreadable directory: a live card
        // passes them, a dump does not.
        contents = CardNdef::Read(block, !unread.isEmpty());
    } catch (const CardNdef::MissingBlock &missing) {
        throw CliError(ExitCode::BoardFailure,
                       QStringLiteral("%1: block %2 %3").arg(source).arg(missing.block).arg(unknown));
    } catch (const CardNdef::DirectoryError &error) {
        // This handler stands before the one for NdefError because directory offsets count from
        // the start of the card, while the others count within the joined data of the NDEF
        // sectors. Each text must name its own base.
        ThrowMalformed(source + QStringLiteral(" (offsets from the card's start)"), error);
    } catch (const NdefError &error) {
        ThrowMalformed(inData, error);
    }
    // A card has no capability container, so that member stays empty. The records are filled in
    // only when there is a directory, since without one there is no area to decode.
    NdefFindings findings{source, std::nullopt, contents.ndef, {}, true, {}};
    if (contents.noDirectory)
        findings.noDirectory = NoDirectoryText(*contents.noDirectory, contents.generalPurposeByte, unread);
    else
        findings.records = DecodedRecords(inData, contents.area, contents.ndef);
    return findings;
}

NdefFindings TagFindings(const QString &source, const Bytes &memory) {
    try {
        // Finding nothing is a result and not an error: the report then has neither a container
        // nor a TLV. Only malformed data ends in an error.
        const std::optional<Type5Tag::Found> found = Type5Tag::Decode(memory);
        if (!found)
            return {source, std::nullopt, std::nullopt, {}, false, {}};
        return {source, found->cc, found->tlv, RecordTypes::DecodeAll(found->records), false, {}};
    } catch (const NdefError &error) {
        ThrowMalformed(source, error);
    }
}

// The card commands carry no identifier, so the card's serial number is read again before each sector after the
// first, after a block that cannot be read and at the end: what is printed, and a block refused as the card's, is
// then the card's named, not another's put in its place.
CommandResult ReadCard(Session &session) {
    const std::vector<std::uint8_t> serial = CardCommands::CardSerial(session);
    const QString source = QStringLiteral("card ") + HexText(serial);
    CardAccess::CardReader reader(session, serial);
    const auto read = [&](std::size_t block, bool ndefSector) {
        // The directory and the NDEF sectors open with different public keys A, and the caller
        // says which kind of sector the block is in. Passing the wrong flag would make a readable
        // block look unreadable.
        const std::optional<Card14443::Block> data =
            reader.Read({static_cast<std::uint8_t>(block), Card14443::KeyTypeA,
                         ndefSector ? ApplicationDirectory::NdefKeyA : ApplicationDirectory::DirectoryKeyA});
        if (!data)
            reader.Confirm();
        return data;
    };
    try {
        const NdefFindings findings = CardFindings(
            source, read,
            QStringLiteral("cannot be read with its public key A (%1 for the directory, %2 for the NDEF sectors)")
                .arg(HexText(ApplicationDirectory::DirectoryKeyA), HexText(ApplicationDirectory::NdefKeyA)),
            QStringLiteral("block 1 does not open with the directory's public key A %1")
                .arg(HexText(ApplicationDirectory::DirectoryKeyA)));
        reader.Confirm();
        return NdefReport(findings);
    } catch (const CliError &error) {
        // What the last blocks read seemed to hold may be another card's; a lost port or reply is told as it is.
        if (error.code == ExitCode::BoardFailure && !error.details.contains(QStringLiteral("cardChanged")))
            reader.Confirm();
        // Reached when the same card is still there or no check was called for, and passes the
        // first error on. If Confirm throws, its error takes the place of the first one.
        throw;
    }
}
} // namespace

CommandResult Read(Session &session, const CommandCall &call) {
    if (call.Has(Opt::Card))
        return ReadCard(session);
    // Reading gives no name for its writes, as it makes none that could stop halfway.
    return OnTag(session, call, {}, [](TagNdef &tag) {
        const TagNdef::Found found = tag.Read();
        CommandResult result = NdefReport({TagName(tag.Uid()), found.cc, found.tlv, found.records, false, {}});
        // The report knows the identifier only as part of the source's name, "tag ..."; scripts
        // get it here as a member of its own.
        result.json.insert(QStringLiteral("uid"), HexText(tag.Uid()));
        return result;
    });
}

CommandResult Write(Session &session, const CommandCall &call) {
    const Bytes message = NdefMessageFromOptions(call); // the files are read before the port is taken
    return OnTag(session, call, QStringLiteral("The NDEF write"), [&message](TagNdef &tag) -> CommandResult {
        // Two offsets come back: tlvOffset is where the TLV header begins, messageOffset where the
        // message itself does. With a header of two bytes at offset 4 they are 4 and 6.
        const TagNdef::Written written = tag.Write(message);
        return {{{QStringLiteral("uid"), HexText(tag.Uid())},
                 {QStringLiteral("offset"), static_cast<qint64>(written.messageOffset)},
                 {QStringLiteral("tlvOffset"), static_cast<qint64>(written.tlvOffset)},
                 {QStringLiteral("message"), HexText(message)},
                 {QStringLiteral("verified"), NumberArray(written.blocks)}},
                {QStringLiteral("NDEF message of %1 bytes at offset %2 of %3: %4")
                     .arg(message.size())
                     .arg(written.messageOffset)
                     .arg(TagName(tag.Uid()), WrittenText(written.blocks))}};
    });
}

CommandResult Format(Session &session, const CommandCall &call) {
    return OnTag(session, call, QStringLiteral("The format"), [&call](TagNdef &tag) -> CommandResult {
        const std::vector<std::size_t> blocks = tag.Format(call.Has(Opt::Force));
        // Worked out from the memory size, not read back from the tag. It comes after Format, so a
        // refusal thrown there leaves the step before the size is asked for.
        const CapabilityContainer cc = CapabilityContainer::ForMemory(tag.Size());
        return {
            {{QStringLiteral("uid"), HexText(tag.Uid())},
             {QStringLiteral("capabilityContainer"), HexText(cc.bytes)},
             {QStringLiteral("verified"), NumberArray(blocks)}},
            {QStringLiteral("%1 formatted: capability container %2 (%3 bytes, %4 for data), an empty NDEF message; %5")
                 .arg(TagName(tag.Uid()), HexText(cc.bytes))
                 .arg(cc.MemoryBytes())
                 .arg(cc.DataAreaBytes())
                 .arg(WrittenText(blocks))}};
    });
}

CommandResult Show(const CommandCall &call) {
    const QString path = call.arguments[0];
    const AnyDump dump = LoadDump(path, FormatOption(call, Opt::From));
    if (const auto *card = std::get_if<CardDump>(&dump))
        return NdefReport(CardFindings(
            path, [card](std::size_t block, bool) { return card->blocks[block]; }, QStringLiteral("is unknown in it")));
    const TagDump &tag = std::get<TagDump>(dump);
    Bytes memory;
    // Joining the blocks in order makes an offset in the report a byte address on the tag: with
    // blocks of four bytes, offset 6 is byte 2 of block 1.
    for (const auto &block : tag.blocks)
        memory.insert(memory.end(), block.begin(), block.end());
    return NdefReport(TagFindings(path, memory));
}

CommandResult Encode(const CommandCall &call) {
    const QString path = call.Value(Opt::Output);
    if (path.isEmpty())
        BadInput(QStringLiteral("ndef encode needs -o FILE, or -o - for the bytes in hex on standard output"));
    const bool force = call.Has(Opt::Force);
    // Checked before the message is built, so a target that will be refused costs no reading of
    // input files. WriteDumpFile checks again, since the name may have come into being in between.
    if (!IsStandardOutput(path))
        CheckDumpTarget(path, force);
    const Bytes message = NdefMessageFromOptions(call);
    CommandResult result{{{QStringLiteral("file"), path}, {QStringLiteral("message"), HexText(message)}}, {}};
    if (IsStandardOutput(path)) {
        result.lines << HexText(message);
        return result;
    }
    // The file gets the raw bytes, where standard output gets hex. The length is passed along
    // because a message may contain zero bytes, at which a plain C string would end.
    WriteDumpFile(path,
                  QByteArray(reinterpret_cast<const char *>(message.data()), static_cast<qsizetype>(message.size())),
                  force);
    result.lines << QStringLiteral("NDEF message of %1 bytes written to %2").arg(message.size()).arg(path);
    return result;
}
} // namespace NdefCommands
