#include "cli/NdefCommands.h"

#include "cli/CardCommands.h"
#include "cli/CommandLine.h"
#include "cli/DumpFile.h"
#include "cli/HexArgument.h"
#include "cli/NdefMessageOptions.h"
#include "cli/NdefReport.h"
#include "cli/OptionNames.h"
#include "dumps/DumpFormats.h"
#include "link/FrameTrace.h"
#include "ndef/ApplicationDirectory.h"
#include "ndef/CardNdef.h"
#include "ndef/NdefError.h"
#include "ndef/Type5Tag.h"
#include "operations/CardAccess.h"
#include "operations/ExitCodes.h"
#include "operations/Interruption.h"
#include "operations/RestoreReport.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"
#include "protocol/CommandCodes.h"

#include <QFileInfo>

#include <algorithm>

namespace NdefCommands {
namespace {
using namespace TagAccess;

// The tag's memory, read from block 0 in runs as far as a command needs it.
class TagMemory {
public:
    TagMemory(Session &session, const CommandCall &call) : session(session) {
        uid = call.Has(Opt::Uid) ? HexArgument<Tag15693::UidSize>(Opt::Dashed(Opt::Uid), call.Value(Opt::Uid))
                                 : ReadUid(session);
        const TagInfo info = ReadInfo(session, uid);
        RequireReadableBlocks(info);
        blockCount = info.BlockCount();
        sizeGiven = info.GivesMemorySize();
    }

    QString Name() const { return QStringLiteral("tag ") + HexText(uid); }
    std::size_t Size() const { return blockCount * Tag15693::BlockSize; }
    const Bytes &Known() const { return known; }

    // Reads the blocks that hold the first `bytes` bytes, beyond those read already.
    void Need(std::size_t bytes) {
        const std::size_t first = known.size() / Tag15693::BlockSize;
        const std::size_t end = std::min(blockCount, (bytes + Tag15693::BlockSize - 1) / Tag15693::BlockSize);
        if (end <= first)
            return;
        for (const Block &block : ReadBlocks(session, uid, first, end - first))
            known.insert(known.end(), block.begin(), block.end());
    }

    // The container and the TLV walk, reading as the walk needs; nothing when block 0 holds no container.
    std::optional<Type5Tag::Contents> Contents() {
        try {
            return Type5Tag::ReadAsNeeded(known, Size(), [this](std::size_t bytes) { Need(bytes); });
        } catch (const NdefError &error) {
            ThrowMalformed(Name(), error);
        }
    }

    // Each block written and read back, in order; stopped, it says which were verified.
    void Write(const std::vector<Type5Tag::BlockWrite> &writes, const QString &what) {
        for (std::size_t i = 0; i < writes.size(); ++i) {
            try {
                Interruption::StopIfRequested();
                const Interruption::Deferral writeAndVerify;
                const auto data = *ExactBytes<Tag15693::BlockSize>(writes[i].data);
                WriteBlock(session, uid, writes[i].block, data);
                ReadBack(session, uid, writes[i].block, data);
            } catch (CliError &error) {
                AddStopReport(error, what, writes, i);
                throw;
            }
        }
    }

    Tag15693::Uid uid{};
    bool sizeGiven = false; // reading takes the board's own tag's size where the tag's information gives none

private:
    static void AddStopReport(CliError &error, const QString &what, const std::vector<Type5Tag::BlockWrite> &writes,
                              std::size_t stoppedAt) {
        const Type5Tag::StoppedWrites stopped = Type5Tag::StoppedAt(writes, stoppedAt);
        AddWriteStopReport(error, what, std::vector<std::size_t>{writes[stoppedAt].block}, stopped.verified,
                           stopped.notVerified);
    }

    Session &session;
    std::size_t blockCount = 0;
    Bytes known;
};

std::vector<std::size_t> WrittenBlocks(const std::vector<Type5Tag::BlockWrite> &writes) {
    std::vector<std::size_t> blocks;
    for (const Type5Tag::BlockWrite &write : writes)
        blocks.push_back(write.block);
    return blocks;
}

QString WrittenText(const std::vector<Type5Tag::BlockWrite> &writes) {
    if (writes.empty())
        return QStringLiteral("the tag held it already: nothing written");
    QStringList blocks;
    for (const std::size_t block : WrittenBlocks(writes))
        blocks << QString::number(block);
    return QStringLiteral("blocks %1 written and verified, in that order").arg(blocks.join(QStringLiteral(", ")));
}

// The records of the message at the TLV, decoded; a malformed one throws CliError (1).
std::vector<RecordTypes::Decoded> DecodedRecords(const QString &source, ByteView memory,
                                                 const std::optional<Tlv::Block> &tlv) {
    if (!tlv || tlv->length == 0)
        return {};
    try {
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
    return {};
}

// The card's NDEF as its blocks hold it; `unknown` says why a block needed is not known. `unread`, when given, says
// why a sector 0 whose block 1 is not given holds no directory that can be read.
NdefFindings CardFindings(const QString &source, const CardNdef::BlockSource &block, const QString &unknown,
                          const QString &unread = {}) {
    const QString inData = source + QStringLiteral(" (offsets in its NDEF sectors' data)");
    CardNdef::Contents contents;
    try {
        contents = CardNdef::Read(block, !unread.isEmpty());
    } catch (const CardNdef::MissingBlock &missing) {
        throw CliError(ExitCode::BoardFailure,
                       QStringLiteral("%1: block %2 %3").arg(source).arg(missing.block).arg(unknown));
    } catch (const CardNdef::DirectoryError &error) {
        ThrowMalformed(source + QStringLiteral(" (offsets from the card's start)"), error);
    } catch (const NdefError &error) {
        ThrowMalformed(inData, error);
    }
    NdefFindings findings{source, std::nullopt, contents.ndef, {}, true, {}};
    if (contents.noDirectory)
        findings.noDirectory = NoDirectoryText(*contents.noDirectory, contents.generalPurposeByte, unread);
    else
        findings.records = DecodedRecords(inData, contents.area, contents.ndef);
    return findings;
}

bool HoldsContainer(ByteView memory) {
    try {
        return CapabilityContainer::Parse(memory).has_value();
    } catch (const NdefError &) {
        return false;
    }
}

// A format without --force writes over nothing: each block it would write must be blank.
void RequireBlank(const TagMemory &memory) {
    const std::optional<std::size_t> block =
        Type5Tag::FirstNotBlank(memory.Known(), Tag15693::BlockSize, memory.Size());
    if (!block)
        return;
    const bool container = *block == 0 && HoldsContainer(memory.Known());
    BadInput(QStringLiteral("Block %1 of %2 is not blank: it holds %3%4; give %5 to format it anyway. Nothing was "
                            "written")
                 .arg(*block)
                 .arg(memory.Name(),
                      HexText(ByteView(memory.Known()).subspan(*block * Tag15693::BlockSize, Tag15693::BlockSize)),
                      container ? QStringLiteral(", a capability container: the tag is formatted already") : QString(),
                      Opt::Dashed(Opt::Force)));
}

NdefFindings TagFindings(const QString &source, const Bytes &memory) {
    try {
        const std::optional<Type5Tag::Contents> contents = Type5Tag::Read(memory, memory.size());
        if (!contents)
            return {source, std::nullopt, std::nullopt, {}, false, {}};
        return {source, contents->cc, contents->walk.ndef, DecodedRecords(source, memory, contents->walk.ndef), false,
                {}};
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
        throw;
    }
}
} // namespace

CommandResult Read(Session &session, const CommandCall &call) {
    if (call.Has(Opt::Card))
        return ReadCard(session);
    TagMemory memory(session, call);
    const std::optional<Type5Tag::Contents> contents = memory.Contents();
    NdefFindings findings{memory.Name(), std::nullopt, std::nullopt, {}, false, {}};
    if (contents) {
        findings.cc = contents->cc;
        findings.tlv = contents->walk.ndef;
        findings.records = DecodedRecords(findings.source, memory.Known(), contents->walk.ndef);
    }
    CommandResult result = NdefReport(findings);
    result.json.insert(QStringLiteral("uid"), HexText(memory.uid));
    return result;
}

CommandResult Write(Session &session, const CommandCall &call) {
    const Bytes message = NdefMessageFromOptions(call); // the files are read before the port is taken
    TagMemory memory(session, call);
    const std::optional<Type5Tag::Contents> contents = memory.Contents();
    if (!contents)
        throw CliError(ExitCode::BoardFailure,
                       QStringLiteral("%1 holds no NDEF capability container in block 0 (%2); ndef format makes one. "
                                      "Nothing was written")
                           .arg(memory.Name(), HexText(ByteView(memory.Known()).first(Tag15693::BlockSize))));
    if (!contents->cc.WritingGranted())
        throw CliError(
            ExitCode::BoardFailure,
            QStringLiteral("%1: its capability container denies writing (write access %2). Nothing was written")
                .arg(memory.Name(), QString::fromStdString(contents->cc.AccessText(contents->cc.writeAccess))));
    const std::size_t offset = Type5Tag::MessageOffset(*contents);
    const std::size_t areaEnd = contents->AreaEnd();
    const std::size_t needed = Type5Tag::TlvBytes(message.size());
    const std::size_t headerSize = needed - message.size();
    if (offset + needed > areaEnd)
        BadInput(QStringLiteral("The message takes %1 bytes with its TLV header; %2 has %3 from offset %4 (%5 bytes of "
                                "data area). Nothing was written")
                     .arg(needed)
                     .arg(memory.Name())
                     .arg(areaEnd - offset)
                     .arg(offset)
                     .arg(contents->cc.DataAreaBytes()));

    memory.Need(Type5Tag::MessageExtent(*contents, message.size()));
    const std::vector<Type5Tag::BlockWrite> writes =
        Type5Tag::PlanMessage(memory.Known(), Tag15693::BlockSize, offset, areaEnd, message);
    memory.Write(writes, QStringLiteral("The NDEF write"));
    return {{{QStringLiteral("uid"), HexText(memory.uid)},
             {QStringLiteral("offset"), static_cast<qint64>(offset + headerSize)},
             {QStringLiteral("tlvOffset"), static_cast<qint64>(offset)},
             {QStringLiteral("message"), HexText(message)},
             {QStringLiteral("verified"), NumberArray(WrittenBlocks(writes))}},
            {QStringLiteral("NDEF message of %1 bytes at offset %2 of %3: %4")
                 .arg(message.size())
                 .arg(offset + headerSize)
                 .arg(memory.Name(), WrittenText(writes))}};
}

CommandResult Format(Session &session, const CommandCall &call) {
    TagMemory memory(session, call);
    if (!memory.sizeGiven)
        throw CliError(ExitCode::BoardFailure,
                       QStringLiteral("%1: its information (%2) does not give its memory size, which the capability "
                                      "container must name. Nothing was written")
                           .arg(memory.Name(), FrameTrace::CommandCode(Cmd::TagInfo15693)));
    if (memory.Size() < Type5Tag::FormatExtent(memory.Size()) + 1)
        BadInput(QStringLiteral("%1 has %2 bytes: too few for a capability container and a message")
                     .arg(memory.Name())
                     .arg(memory.Size()));
    memory.Need(Type5Tag::FormatExtent(memory.Size()));
    if (!call.Has(Opt::Force))
        RequireBlank(memory);
    const std::vector<Type5Tag::BlockWrite> writes =
        Type5Tag::PlanFormat(memory.Known(), Tag15693::BlockSize, memory.Size());
    memory.Write(writes, QStringLiteral("The format"));
    const CapabilityContainer cc = CapabilityContainer::ForMemory(memory.Size());
    return {{{QStringLiteral("uid"), HexText(memory.uid)},
             {QStringLiteral("capabilityContainer"), HexText(cc.bytes)},
             {QStringLiteral("verified"), NumberArray(WrittenBlocks(writes))}},
            {QStringLiteral("%1 formatted: capability container %2 (%3 bytes, %4 for data), an empty NDEF message; %5")
                 .arg(memory.Name(), HexText(cc.bytes))
                 .arg(cc.MemoryBytes())
                 .arg(cc.DataAreaBytes())
                 .arg(WrittenText(writes))}};
}

CommandResult Show(const CommandCall &call) {
    const QString path = call.arguments[0];
    const AnyDump dump = LoadDump(path, FormatOption(call, Opt::From));
    if (const auto *card = std::get_if<CardDump>(&dump))
        return NdefReport(CardFindings(
            path, [card](std::size_t block, bool) { return card->blocks[block]; }, QStringLiteral("is unknown in it")));
    const TagDump &tag = std::get<TagDump>(dump);
    Bytes memory;
    for (const auto &block : tag.blocks)
        memory.insert(memory.end(), block.begin(), block.end());
    return NdefReport(TagFindings(path, memory));
}

CommandResult Encode(const CommandCall &call) {
    const QString path = call.Value(Opt::Output);
    if (path.isEmpty())
        BadInput(QStringLiteral("ndef encode needs -o FILE, or -o - for the bytes in hex on standard output"));
    const bool force = call.Has(Opt::Force);
    if (!IsStandardOutput(path))
        CheckDumpTarget(path, force);
    const Bytes message = NdefMessageFromOptions(call);
    CommandResult result{{{QStringLiteral("file"), path}, {QStringLiteral("message"), HexText(message)}}, {}};
    if (IsStandardOutput(path)) {
        result.lines << HexText(message);
        return result;
    }
    WriteDumpFile(path,
                  QByteArray(reinterpret_cast<const char *>(message.data()), static_cast<qsizetype>(message.size())),
                  force);
    result.lines << QStringLiteral("NDEF message of %1 bytes written to %2").arg(message.size()).arg(path);
    return result;
}
} // namespace NdefCommands
