#include "cli/commands/ConvertCommand.h"

#include "cli/commands/DumpFile.h"
#include "cli/parsing/CommandCall.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/OptionNames.h"
#include "operations/ExitCodes.h"

namespace {
CommandResult Described(const TagDump &tag, CommandResult result) {
    const QString uid = tag.uidKnown ? HexText(tag.uid) : QStringLiteral("(identifier unknown)");
    result.json.insert(QStringLiteral("kind"), QStringLiteral("tag"));
    result.json.insert(QStringLiteral("uid"), tag.uidKnown ? QJsonValue(uid) : QJsonValue(QJsonValue::Null));
    result.json.insert(QStringLiteral("blockCount"), static_cast<int>(tag.blocks.size()));
    result.lines << QStringLiteral("tag %1, %2 blocks of %3 bytes").arg(uid).arg(tag.blocks.size()).arg(tag.blockSize);
    return result;
}

CommandResult Described(const CardDump &card, CommandResult result) {
    const QString serial = HexText(card.serial);
    result.json.insert(QStringLiteral("kind"), QStringLiteral("card"));
    result.json.insert(QStringLiteral("serial"), serial);
    result.json.insert(QStringLiteral("unknown"), static_cast<int>(card.UnknownBlocks()));
    result.lines << QStringLiteral("card %1, %2 blocks unknown").arg(serial).arg(card.UnknownBlocks());
    return result;
}
} // namespace

CommandResult Convert(const CommandCall &call) {
    const QString in = call.arguments[0];
    const QString out = call.arguments[1];
    if (IsStandardOutput(out))
        BadInput(QStringLiteral("convert writes to a file; give its name, not -"));
    const bool force = call.Has(Opt::Force);
    const std::optional<DumpFormat> from = FormatOption(call, Opt::From);
    const std::optional<DumpFormat> to = FormatOption(call, Opt::To);
    const std::optional<std::uint8_t> fill = FillOption(call);
    CheckDumpTarget(out, force);

    AnyDump dump = LoadDump(in, from);
    if (const std::optional<QString> refused =
            to ? NameRefuses(out, *to, std::holds_alternative<CardDump>(dump)) : std::nullopt)
        BadInput(QStringLiteral("%1: %2").arg(out, *refused));
    if (auto *card = std::get_if<CardDump>(&dump))
        JudgeZeroKeysA(call, *card);
    CommandResult result = std::visit([](const auto &held) { return Described(held, {}); }, dump);
    if (auto *card = std::get_if<CardDump>(&dump); card && fill && card->UnknownBlocks() > 0) {
        *card = card->Filled(*fill);
        result.lines.back() += QStringLiteral(" (written as %1)").arg(HexText(std::span(&*fill, 1)));
    }
    WriteDumpFile(out, EncodeForFile(out, dump, to), force);

    result.json.insert(QStringLiteral("from"), in);
    result.json.insert(QStringLiteral("file"), out);
    result.lines.back() += QStringLiteral(", converted from %1 to %2").arg(in, out);
    return result;
}
