#include "cli/commands/CardCommands.h"

#include "cli/commands/DumpFile.h"
#include "cli/parsing/CliCommands.h"
#include "cli/parsing/CommandCall.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/OptionNames.h"
#include "operations/CardAccess.h"
#include "operations/ExitCodes.h"
#include "operations/RestoreReport.h"
#include "operations/Session.h"
#include "protocol/CommandSet.h"

#include <QJsonArray>

#include <algorithm>

namespace CardCommands {
namespace {

// The key of --key, or else of the environment, as the option's or the variable's name and its text.
std::pair<QString, QString> KeyText(const CommandCall &call) {
    if (call.Has(Opt::Key))
        return {Opt::Dashed(Opt::Key), call.Value(Opt::Key)};
    const QString fromEnvironment = qEnvironmentVariable(KeyVariable.data());
    if (fromEnvironment.isEmpty())
        BadInput(QStringLiteral("%1 needs %2 or the key in %3")
                     .arg(call.name, CliCommands::CommandOption(Opt::Key).WithValue(), KeyVariable));
    return {KeyVariable, fromEnvironment};
}

struct BlockAddress {
    int sector;
    int block;
    std::uint8_t Absolute() const {
        return Card14443::AbsoluteBlock(static_cast<std::size_t>(sector), static_cast<std::size_t>(block));
    }
};

BlockAddress Address(const CommandCall &call) {
    return {NumberArgument(QStringLiteral("SECTOR"), call.arguments[0], 0, Card14443::Sectors - 1),
            NumberArgument(QStringLiteral("BLOCK"), call.arguments[1], 0, Card14443::BlocksPerSector - 1)};
}

// A trailer read gives zeros for key A: where that was the key the blocks were read with, it is known.
void KeepKeyA(CardDump &dump, const CardBlockRead &access) {
    for (std::size_t sector = 0; sector < Card14443::Sectors; ++sector) {
        auto &trailer = dump.blocks[Card14443::AbsoluteBlock(sector, Card14443::TrailerInSector)];
        if (trailer && access.keyType == Card14443::KeyTypeA)
            std::ranges::copy(access.key, Card14443::KeyAIn(*trailer).begin());
        else
            dump.keyAUnknown[sector] = true;
    }
}

// Every block the key opens, with the card's serial number read again after each sector, so that a dump never mixes
// the blocks of two cards.
void ReadBlocksOfOneCard(Session &session, const CardBlockRead &head, CardDump &dump) {
    CardAccess::CardReader reader(session, dump.serial);
    try {
        for (std::size_t block = 0; block < Card14443::BlockCount; ++block) {
            CardBlockRead request = head;
            request.block = static_cast<std::uint8_t>(block);
            dump.blocks[block] = reader.Read(request);
        }
        reader.Confirm();
    } catch (CliError &error) {
        if (error.details.contains(QStringLiteral("cardChanged")))
            error.message += QStringLiteral(". No dump was written");
        throw;
    }
}
} // namespace

CardBlockRead Access(const CommandCall &call, std::uint8_t block) {
    const auto [keySource, key] = KeyText(call);
    // The parser took only a key type's name.
    const std::uint8_t type = call.Has(Opt::KeyType)
                                  ? static_cast<std::uint8_t>(KeyTypeNames().indexOf(call.Value(Opt::KeyType)))
                                  : Card14443::KeyTypeA;
    return {block, type, KeyArgument(keySource, key)};
}

std::vector<std::uint8_t> CardSerial(Session &session) {
    return session.Require(Cmd::ReadSerial14443, {}).payload;
}

CommandResult Serial(Session &session, const CommandCall &) {
    const QString serial = HexText(CardSerial(session));
    return {{{QStringLiteral("serial"), serial}}, {serial}};
}

CommandResult Read(Session &session, const CommandCall &call) {
    const BlockAddress address = Address(call);
    const CardBlockRead request = Access(call, address.Absolute());
    const QString data = HexText(session.Require(CardBlockRead::Code, request.Payload()).payload);
    return {{{QStringLiteral("sector"), address.sector},
             {QStringLiteral("block"), address.block},
             {QStringLiteral("data"), data}},
            {data}};
}

CommandResult Write(Session &session, const CommandCall &call) {
    const BlockAddress address = Address(call);
    const CardBlockWrite request{Access(call, address.Absolute()),
                                 HexArgument<Card14443::BlockSize>(QStringLiteral("DATA"), call.arguments[2])};
    const bool protectedBlock =
        address.Absolute() == 0 || static_cast<std::size_t>(address.block) == Card14443::TrailerInSector;
    if (protectedBlock && !call.Has(Opt::Force))
        BadInput(QStringLiteral("Sector %1 block %2 is %3; give %4 to write it")
                     .arg(address.sector)
                     .arg(address.block)
                     .arg(address.Absolute() == 0
                              ? QStringLiteral("the maker's block")
                              : QStringLiteral("the sector trailer, which holds the keys: a wrong one can lock the "
                                               "sector for good"))
                     .arg(Opt::Dashed(Opt::Force)));
    WriteProgress progress;
    try {
        SendWrite(progress, address.Absolute(), [&] { session.Require(CardBlockWrite::Code, request.Payload()); });
    } catch (CliError &error) {
        AddBlockWriteReport(error, address.Absolute(), progress);
        throw;
    }
    return {{{QStringLiteral("sector"), address.sector},
             {QStringLiteral("block"), address.block},
             {QStringLiteral("data"), HexText(request.data)}},
            {QStringLiteral("sector %1 block %2 written").arg(address.sector).arg(address.block)}};
}

CommandResult Dump(Session &session, const CommandCall &call) {
    const CardBlockRead head = Access(call, 0);
    const std::optional<std::uint8_t> fill = FillOption(call);
    const bool force = call.Has(Opt::Force);
    if (call.Has(Opt::Output)) // before the port is taken; the default name waits for the card's serial number
        CheckDumpTarget(call.Value(Opt::Output), force);
    CardDump dump;
    dump.serial = CardSerial(session);
    dump.keyType = head.keyType;
    const QString serial = HexText(dump.serial);
    const QString path = call.Has(Opt::Output) ? call.Value(Opt::Output) : QStringLiteral("card-%1.json").arg(serial);
    CheckDumpTarget(path, force);
    ReadBlocksOfOneCard(session, head, dump);
    KeepKeyA(dump, head);
    const int unreadable = static_cast<int>(dump.UnknownBlocks());
    if (fill)
        dump = dump.Filled(*fill);

    CommandResult result{{{QStringLiteral("serial"), serial},
                          {QStringLiteral("file"), path},
                          {QStringLiteral("unreadable"), unreadable}},
                         {}};
    if (IsStandardOutput(path)) {
        CarryDump(result, dump.ToJson());
        return result;
    }
    WriteDumpFile(path, EncodeForFile(path, dump), force);
    result.lines << QStringLiteral("%1 blocks of card %2 written to %3, %4 unreadable with this key")
                        .arg(Card14443::BlockCount)
                        .arg(serial, path)
                        .arg(unreadable);
    return result;
}
} // namespace CardCommands
