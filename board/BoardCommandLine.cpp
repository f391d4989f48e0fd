#include "board/BoardCommandLine.h"

#include "board/BoardStatus.h"
#include "board/DumpFiles.h"
#include "board/VirtualBoard.h"
#include "dumps/DumpError.h"
#include "protocol/CommandTable.h"
#include "protocol/HexBytes.h"
#include "protocol/LineSpeeds.h"

#include <algorithm>
#include <set>

namespace {
const QString CommandValue = QStringLiteral("CMD");

const QString Description =
    QStringLiteral("A simulated Quorvan-1 reader board with an ISO15693 tag and an ISO14443 card in its field.\n"
                   "Prints the serial device to connect the tool to on the first line of its output,\n"
                   "then answers requests until it gets SIGINT or SIGTERM.\n\n"
                   "With --control it also reads commands on its standard input, one a line, which change what is\n"
                   "in its field, and answers each on a line of its output:\n"
                   "  tag UID             put the tag with identifier UID (16 hexadecimal digits) in the field\n"
                   "  tag UID blank       put a new tag with that identifier, its memory all zeros, in the field\n"
                   "  card SERIAL         put the card with serial number SERIAL (8 hexadecimal digits) in the field\n"
                   "  remove tag|card|all take the tag, the card or both out of the field\n"
                   "  list                say what is in the field\n"
                   "  fault KIND CODE N   the Nth request of command CODE from now meets the fault KIND (below)\n"
                   "  fault KIND request N  the Nth request from now, whatever its command, meets it\n"
                   "  after CODE N CMD    once the Nth request of CODE from now is done, run CMD (tag, card, remove)\n"
                   "  after request N CMD likewise after the Nth request from now\n"
                   "The answers: \"ok tag UID in the field\", \"ok card SERIAL in the field\", \"ok tag removed\"\n"
                   "(card, all), \"field: tag UID, card SERIAL\" or \"field: empty\", \"ok KIND armed for ...\",\n"
                   "\"ok 'CMD' armed after ...\", and \"error: ...\" saying what is wrong. Blank lines and lines\n"
                   "starting with # get no answer, nor does a CMD an after runs. A tag or card that comes back has\n"
                   "the memory it left with; a new one starts as the board's default one does. With --control the\n"
                   "field starts empty, unless --uid, --tag or --card put something in it.\n\n"
                   "The faults a request may meet (--fault-at, fault):");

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

QString HexByte(std::uint8_t byte) {
    return QString::fromStdString(HexDigits(std::span(&byte, 1)));
}

// The codes of the board's set, "A0 to A7".
QString CommandCodes() {
    return QString::fromStdString(CommandTable::CodeText(CommandTable::Entries.front().code) + " to " +
                                  CommandTable::CodeText(CommandTable::Entries.back().code));
}

QString SpeedsText() {
    return QString::fromStdString(LineSpeeds::Text());
}

// A command code from the board's set, written as two hexadecimal digits with or without 0x.
std::uint8_t ParseCommand(const QString &option, const QString &text) {
    QString digits = text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    const auto bytes = BytesFromHex(digits.toStdString());
    if (!bytes || bytes->size() != 1 || CommandTable::Find(bytes->front()) == nullptr)
        Reject(QStringLiteral("--%1 takes a command code from %2, such as A5 or 0xA5, not '%3'")
                   .arg(option, CommandCodes(), text));
    return bytes->front();
}

std::set<std::uint8_t> ParseCommands(const QString &option, const QStringList &texts) {
    std::set<std::uint8_t> commands;
    for (const QString &text : texts)
        commands.insert(ParseCommand(option, text));
    return commands;
}

template <typename Load> auto LoadDump(const QCommandLineOption &option, const QString &path, Load load) {
    try {
        return load(path);
    } catch (const DumpError &error) {
        Reject(QStringLiteral("--%1 %2: %3").arg(option.names().constFirst(), path, error.message));
    }
}

unsigned ParseNumber(const QString &option, const QString &text, unsigned minimum) {
    bool ok = false;
    const unsigned value = text.toUInt(&ok);
    if (!ok || value < minimum)
        Reject(QStringLiteral("--%1 takes a whole number of at least %2, not '%3'").arg(option).arg(minimum).arg(text));
    return value;
}
// "N:KIND": the Nth request meets the fault.
std::pair<std::size_t, Fault> ParseFaultAt(const QString &text) {
    const QStringList parts = text.split(u':');
    bool ok = false;
    const unsigned nth = parts.size() == 2 ? parts[0].toUInt(&ok) : 0;
    const auto fault = parts.size() == 2 ? Faults::Named(parts[1].toStdString()) : std::nullopt;
    if (!ok || nth == 0 || !fault)
        Reject(QStringLiteral("--fault-at takes a request's number from 1, a colon and a fault (%1), such as 3:lose, "
                              "not '%2'")
                   .arg(QString::fromStdString(Faults::NameList()), text));
    return {nth, *fault};
}
} // namespace

BoardCommandLine::BoardCommandLine()
    : helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show these options.")),
      versionOption(parser.addVersionOption()),
      uidOption(QStringLiteral("uid"), QStringLiteral("Identifier of the ISO15693 tag, 16 hexadecimal digits."),
                QStringLiteral("HEX")),
      controlOption(QStringLiteral("control"),
                    QStringLiteral("Read commands that change the field on standard input (see above).")),
      tagOption(QStringLiteral("tag"),
                QStringLiteral("Start with the tag of the dump FILE in the field; --uid changes its identifier. A .bin "
                               "dump holds no identifier: the tag takes --uid or the default one."),
                QStringLiteral("FILE")),
      cardOption(QStringLiteral("card"),
                 QStringLiteral("Start with the card of the dump FILE in the field. Blocks the dump does not know "
                                "start as zeros, sector trailers with the tool's default key."),
                 QStringLiteral("FILE")),
      splitOption(
          QStringLiteral("split"),
          QStringLiteral("Write each reply in chunks of N bytes, %1 ms apart.").arg(BoardServer::ChunkPause.count()),
          QStringLiteral("N")),
      corruptOption(QStringLiteral("corrupt"),
                    QStringLiteral("Send replies to command CMD (%1) with a wrong checksum. May be repeated.")
                        .arg(CommandCodes()),
                    CommandValue),
      silentOption(QStringLiteral("silent"),
                   QStringLiteral("Never answer command CMD (%1). May be repeated.").arg(CommandCodes()), CommandValue),
      loseOption(
          QStringLiteral("lose"),
          QStringLiteral("Handle command CMD (%1) but never send its reply. May be repeated.").arg(CommandCodes()),
          CommandValue),
      faultAtOption(QStringLiteral("fault-at"),
                    QStringLiteral("The Nth request since the start, whatever its command, meets the fault KIND (%1). "
                                   "May be repeated.")
                        .arg(QString::fromStdString(Faults::NameList())),
                    QStringLiteral("N:KIND")),
      delayOption(QStringLiteral("delay"), QStringLiteral("Wait MS milliseconds before each reply."),
                  QStringLiteral("MS")),
      paceOption(QStringLiteral("pace"),
                 QStringLiteral("Take the wire time of every byte, 10 bits at the speed the client set on the line: "
                                "answer a request only once its bytes would have come in, and send replies at that "
                                "pace. Without it the board answers as fast as it can.")),
      deviceOption(QStringLiteral("device"),
                   QStringLiteral("Serve the serial device PATH instead of a pseudo-terminal of our own."),
                   QStringLiteral("PATH")),
      readLimitOption(QStringLiteral("read-limit"),
                      QStringLiteral("Refuse reads of more than N tag blocks in one request (status %1), as a board "
                                     "whose firmware reads fewer at a time.")
                          .arg(HexByte(BoardStatus::ReplyTooLong)),
                      QStringLiteral("N")),
      baudOption(QStringLiteral("baud"),
                 QStringLiteral("Speed of --device: %1 (default %2).").arg(SpeedsText()).arg(BoardOptions::DefaultBaud),
                 QStringLiteral("N")),
      journalOption(QStringLiteral("journal"),
                    QStringLiteral("Record in FILE, one JSON object a line, what the field holds, every block written "
                                   "and every reply with its status."),
                    QStringLiteral("FILE")) {
    QString description = Description;
    for (const Faults::Kind &kind : Faults::Kinds)
        description += QStringLiteral("\n  %1  %2")
                           .arg(QString::fromLatin1(kind.name.data(), kind.name.size()).leftJustified(8),
                                QString::fromLatin1(kind.meaning.data(), kind.meaning.size()));
    description += QStringLiteral("\n\nA request that fails is answered with one of these statuses and no payload:");
    for (const auto &[status, meaning] : BoardStatus::Meanings)
        description += QStringLiteral("\n  %1  %2").arg(HexByte(status), QLatin1String(meaning));
    parser.setApplicationDescription(description);
    parser.addOptions({helpOption, uidOption, controlOption, tagOption, cardOption, splitOption, corruptOption,
                       silentOption, loseOption, faultAtOption, delayOption, paceOption, readLimitOption, deviceOption,
                       baudOption, journalOption});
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
    options.control = parser.isSet(controlOption);
    if (parser.isSet(tagOption))
        options.tag = LoadDump(tagOption, parser.value(tagOption),
                               [&](const QString &path) { return DumpFiles::LoadTag(path, options.uid); });
    if (parser.isSet(cardOption))
        options.card = LoadDump(cardOption, parser.value(cardOption), DumpFiles::LoadCard);
    if (parser.isSet(splitOption))
        options.replies.chunkSize = ParseNumber(splitOption.names().constFirst(), parser.value(splitOption), 1);
    if (parser.isSet(delayOption))
        options.replies.delay =
            std::chrono::milliseconds(ParseNumber(delayOption.names().constFirst(), parser.value(delayOption), 0));
    options.replies.paced = parser.isSet(paceOption);
    if (parser.isSet(readLimitOption))
        options.mostBlocksPerRead = ParseNumber(readLimitOption.names().constFirst(), parser.value(readLimitOption), 1);
    for (const auto &[option, fault] : {std::pair{&corruptOption, Fault::Corrupt},
                                        std::pair{&silentOption, Fault::Silent}, std::pair{&loseOption, Fault::Lose}})
        for (const std::uint8_t command : ParseCommands(option->names().constFirst(), parser.values(*option)))
            options.faults.Always(command, fault);
    for (const QString &text : parser.values(faultAtOption)) {
        const auto [nth, fault] = ParseFaultAt(text);
        options.faults.Arm(fault, std::nullopt, nth);
    }

    options.journal = parser.value(journalOption).toStdString();
    options.device = parser.value(deviceOption).toStdString();
    if (parser.isSet(baudOption)) {
        if (options.device.empty())
            Reject(QStringLiteral("--baud applies only with --device"));
        options.baud = static_cast<int>(ParseNumber(baudOption.names().constFirst(), parser.value(baudOption), 0));
        if (!LineSpeeds::IsOffered(options.baud))
            Reject(QStringLiteral("--baud takes %1, not '%2'").arg(SpeedsText(), parser.value(baudOption)));
    }
    return options;
}

Field BoardOptions::StartingField() const {
    Field field;
    if (tag)
        field.PutTag(*tag);
    else if (uid || !control)
        field.PutTag(uid.value_or(VirtualBoard::DefaultUid));
    if (card)
        field.PutCard(*card);
    else if (!control)
        field.PutCard(SectorCard::DefaultSerial);
    return field;
}
