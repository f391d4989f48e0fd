#include "board/BoardCommandLine.h"

#include "board/BoardStatus.h"
#include "board/SerialLine.h"
#include "protocol/CommandCodes.h"
#include "protocol/HexBytes.h"

#include <algorithm>
#include <set>

namespace {
const QString CommandValue = QStringLiteral("CMD");

[[noreturn]] void Reject(const QString &message) {
    throw OptionError(message.toStdString());
}

VicinityTag::Uid ParseUid(const QString &text) {
    const auto bytes = BytesFromHex(text.toStdString());
    if (!bytes || bytes->size() != VicinityTag::UidSize)
        Reject(QStringLiteral("--uid takes 16 hexadecimal digits, not '%1'").arg(text));
    VicinityTag::Uid uid{};
    std::ranges::copy(*bytes, uid.begin());
    return uid;
}

// A command code from the board's set, written as two hexadecimal digits with or without 0x.
std::uint8_t ParseCommand(const QString &option, const QString &text) {
    QString digits = text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    const auto bytes = BytesFromHex(digits.toStdString());
    if (!bytes || bytes->size() != 1 || bytes->front() < Cmd::Connect || bytes->front() > Cmd::TagInfo15693)
        Reject(
            QStringLiteral("--%1 takes a command code from A0 to A7, such as A5 or 0xA5, not '%2'").arg(option, text));
    return bytes->front();
}

std::set<std::uint8_t> ParseCommands(const QString &option, const QStringList &texts) {
    std::set<std::uint8_t> commands;
    for (const QString &text : texts)
        commands.insert(ParseCommand(option, text));
    return commands;
}

unsigned ParseNumber(const QString &option, const QString &text, unsigned minimum) {
    bool ok = false;
    const unsigned value = text.toUInt(&ok);
    if (!ok || value < minimum)
        Reject(QStringLiteral("--%1 takes a whole number of at least %2, not '%3'").arg(option).arg(minimum).arg(text));
    return value;
}
} // namespace

BoardCommandLine::BoardCommandLine()
    : helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show these options.")),
      versionOption(parser.addVersionOption()),
      uidOption(QStringLiteral("uid"), QStringLiteral("Identifier of the ISO15693 tag, 16 hexadecimal digits."),
                QStringLiteral("HEX")),
      splitOption(
          QStringLiteral("split"),
          QStringLiteral("Write each reply in chunks of N bytes, %1 ms apart.").arg(BoardServer::ChunkPause.count()),
          QStringLiteral("N")),
      corruptOption(QStringLiteral("corrupt"),
                    QStringLiteral("Send replies to command CMD (A0 to A7) with a wrong checksum. May be repeated."),
                    CommandValue),
      silentOption(QStringLiteral("silent"), QStringLiteral("Never answer command CMD (A0 to A7). May be repeated."),
                   CommandValue),
      delayOption(QStringLiteral("delay"), QStringLiteral("Wait MS milliseconds before each reply."),
                  QStringLiteral("MS")),
      paceOption(QStringLiteral("pace"),
                 QStringLiteral("Take the wire time of every byte, 10 bits at the speed the client set on the line: "
                                "answer a request only once its bytes would have come in, and send replies at that "
                                "pace. Without it the board answers as fast as it can.")),
      deviceOption(QStringLiteral("device"),
                   QStringLiteral("Serve the serial device PATH instead of a pseudo-terminal of our own."),
                   QStringLiteral("PATH")),
      baudOption(
          QStringLiteral("baud"),
          QStringLiteral("Speed of --device: 4800, 9600, 19200 or 57600 (default %1).").arg(BoardOptions::DefaultBaud),
          QStringLiteral("N")) {
    QString description =
        QStringLiteral("A simulated Quorvan-1 reader board with one ISO15693 tag and one ISO14443 card in its field.\n"
                       "Prints the serial device to connect the tool to on the first line of its output,\n"
                       "then answers requests until it gets SIGINT or SIGTERM.\n\n"
                       "A request that fails is answered with one of these statuses and no payload:");
    for (const auto &[status, meaning] : BoardStatus::Meanings)
        description += QStringLiteral("\n  %1  %2").arg(status, 2, 16, QLatin1Char('0')).arg(QLatin1String(meaning));
    parser.setApplicationDescription(description);
    parser.addOptions({helpOption, uidOption, splitOption, corruptOption, silentOption, delayOption, paceOption,
                       deviceOption, baudOption});
}

BoardOptions BoardCommandLine::Parse(const QStringList &arguments) {
    if (!parser.parse(arguments))
        Reject(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        Reject(QStringLiteral("Unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));

    BoardOptions options;
    options.helpRequested = parser.isSet(helpOption);
    options.versionRequested = parser.isSet(versionOption);
    if (parser.isSet(uidOption))
        options.uid = ParseUid(parser.value(uidOption));
    if (parser.isSet(splitOption))
        options.replies.chunkSize = ParseNumber(splitOption.names().constFirst(), parser.value(splitOption), 1);
    if (parser.isSet(delayOption))
        options.replies.delay =
            std::chrono::milliseconds(ParseNumber(delayOption.names().constFirst(), parser.value(delayOption), 0));
    options.replies.paced = parser.isSet(paceOption);
    options.replies.corruptCommands = ParseCommands(corruptOption.names().constFirst(), parser.values(corruptOption));
    options.replies.silentCommands = ParseCommands(silentOption.names().constFirst(), parser.values(silentOption));

    options.device = parser.value(deviceOption).toStdString();
    if (parser.isSet(baudOption)) {
        if (options.device.empty())
            Reject(QStringLiteral("--baud applies only with --device"));
        options.baud = static_cast<int>(ParseNumber(baudOption.names().constFirst(), parser.value(baudOption), 0));
        if (!SerialLine::IsLineSpeed(options.baud))
            Reject(QStringLiteral("--baud takes 4800, 9600, 19200 or 57600, not '%1'").arg(parser.value(baudOption)));
    }
    return options;
}
