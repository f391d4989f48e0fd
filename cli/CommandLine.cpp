#include "cli/CommandLine.h"

#include "cli/ExitCodes.h"
#include "cli/HexArgument.h"
#include "dumps/DumpFormats.h"
#include "protocol/ReplyEncoder.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>

#include <algorithm>
#include <array>

namespace {
constexpr std::array LineSpeeds{4800, 9600, 19200, 57600};
constexpr int BitsPerByte = 10; // start bit, 8 data bits, stop bit
constexpr int BoardMarginMs = 250;
constexpr int MaxTimeoutMs = 600000;
const QString PortVariable = QStringLiteral("QUORVAN_PORT");

struct OptionSpec {
    const char *names; // short|long or long
    const char *valueName;
    const char *description;
};

// Every option a command may take; each command lists the ones it takes.
const QHash<QString, OptionSpec> &CommandOptions() {
    static const QHash<QString, OptionSpec> options{
        {QStringLiteral("uid"), {"uid", "HEX", "The tag's identifier, 16 hexadecimal digits."}},
        {QStringLiteral("verify"), {"verify", nullptr, "Read the block back and fail if it differs."}},
        {QStringLiteral("output"), {"o|output", "FILE", "The file to write; - is standard output."}},
        {QStringLiteral("force"), {"force", nullptr, "Overwrite, write to another tag or a protected block."}},
        {QStringLiteral("key"), {"key", "HEX", "The sector key, 12 hexadecimal digits (default: $QUORVAN_KEY)."}},
        {QStringLiteral("key-type"), {"key-type", "a|b", "Which key it is: a (default) or b."}},
        {QStringLiteral("keep-going"), {"keep-going", nullptr, "Run every line even after a failure."}},
        {QStringLiteral("interval"), {"interval", "MS", "How often to ask what is in the field (default 200)."}},
        {QStringLiteral("card"), {"card", nullptr, "Sector cards (A1) instead of tags (A4)."}},
        {QStringLiteral("serial-block"), {"serial-block", "N", "The template's block that takes the serial number."}},
        {QStringLiteral("serial-start"), {"serial-start", "S", "The first serial number."}},
        {QStringLiteral("serial-step"), {"serial-step", "K", "From one serial number to the next (default 1)."}},
        {QStringLiteral("serial-format"),
         {"serial-format", "hex|dec", "hex (default): 8 hex digits; dec: 8 decimal digits, two a byte."}},
        {QStringLiteral("count"), {"count", "C", "Stop once C tags were programmed."}},
        {QStringLiteral("log"), {"log", "FILE", "The CSV log, read to go on where a run stopped; a record a tag."}},
        {QStringLiteral("again"), {"again", nullptr, "Program tags the log says are programmed already."}},
        {QStringLiteral("from"),
         {"from", "FORMAT", "The input's format: quorvan, proxmark, flipper, bin, mfd or eml (default: by its name)."}},
        {QStringLiteral("to"),
         {"to", "FORMAT", "The output's format: quorvan, proxmark, flipper, bin, mfd or eml (default: by its name)."}},
        {QStringLiteral("fill"),
         {"fill", "HEX", "Unknown card blocks are written as this byte, for formats that cannot mark them."}},
        {QStringLiteral("trailers"), {"trailers", nullptr, "Write the sector trailers too, which set the keys."}},
    };
    return options;
}

struct CommandSpec {
    QString name;
    QStringList options;
    int minArguments;
    int maxArguments;
    QString usage;
    QString summary;
};

const QList<CommandSpec> &Commands() {
    static const QList<CommandSpec> commands{
        {QStringLiteral("ports"), {}, 0, 0, QStringLiteral("ports"), QStringLiteral("list the serial ports")},
        {QStringLiteral("connect"), {}, 0, 0, QStringLiteral("connect"), QStringLiteral("the handshake alone")},
        {QStringLiteral("serial"), {}, 0, 0, QStringLiteral("serial"), QStringLiteral("the tag's identifier (A4)")},
        {QStringLiteral("card-serial"),
         {},
         0,
         0,
         QStringLiteral("card-serial"),
         QStringLiteral("the card's serial number (A1)")},
        {QStringLiteral("info"),
         {QStringLiteral("uid")},
         0,
         0,
         QStringLiteral("info [--uid HEX]"),
         QStringLiteral("tag information (A7)")},
        {QStringLiteral("read"),
         {QStringLiteral("uid")},
         1,
         2,
         QStringLiteral("read [--uid HEX] FIRST [COUNT]"),
         QStringLiteral("COUNT blocks from FIRST (default 1)")},
        {QStringLiteral("write"),
         {QStringLiteral("uid"), QStringLiteral("verify")},
         2,
         2,
         QStringLiteral("write [--uid HEX] [--verify] BLOCK DATA"),
         QStringLiteral("one block, 8 hex digits")},
        {QStringLiteral("dump"),
         {QStringLiteral("uid"), QStringLiteral("output"), QStringLiteral("force")},
         0,
         0,
         QStringLiteral("dump [--uid HEX] [-o FILE] [--force]"),
         QStringLiteral("the whole tag to JSON, or by FILE's name to .nfc (Flipper) or .bin (raw)")},
        {QStringLiteral("restore"),
         {QStringLiteral("uid"), QStringLiteral("force")},
         1,
         1,
         QStringLiteral("restore [--uid HEX] [--force] FILE"),
         QStringLiteral("write a dump (any format convert reads) back, verifying each block")},
        {QStringLiteral("card-read"),
         {QStringLiteral("key"), QStringLiteral("key-type")},
         2,
         2,
         QStringLiteral("card-read --key HEX [--key-type a|b] SECTOR BLOCK"),
         QStringLiteral("one 16-byte card block (A2)")},
        {QStringLiteral("card-write"),
         {QStringLiteral("key"), QStringLiteral("key-type"), QStringLiteral("force")},
         3,
         3,
         QStringLiteral("card-write --key HEX [--key-type a|b] [--force] SECTOR BLOCK DATA"),
         QStringLiteral("one card block, 32 hex digits (A3); block 0 and trailers need --force")},
        {QStringLiteral("card-dump"),
         {QStringLiteral("key"), QStringLiteral("key-type"), QStringLiteral("output"), QStringLiteral("force"),
          QStringLiteral("fill")},
         0,
         0,
         QStringLiteral("card-dump --key HEX [--key-type a|b] [-o FILE] [--force] [--fill HEX]"),
         QStringLiteral("all 64 card blocks to JSON, or by FILE's name to .nfc, .eml, .mfd or .bin; --fill writes "
                        "unknown blocks as that byte")},
        {QStringLiteral("card-restore"),
         {QStringLiteral("key"), QStringLiteral("key-type"), QStringLiteral("trailers"), QStringLiteral("force")},
         1,
         1,
         QStringLiteral("card-restore --key HEX [--key-type a|b] [--trailers] [--force] FILE"),
         QStringLiteral("write a card dump's blocks back, verifying each; never block 0, the sector trailers (the "
                        "keys) only with --trailers, unknown blocks skipped")},
        {QStringLiteral("convert"),
         {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("fill"), QStringLiteral("force")},
         2,
         2,
         QStringLiteral("convert [--from FORMAT] [--to FORMAT] [--fill HEX] [--force] IN OUT"),
         QStringLiteral("a tag or card dump into another format, by the names' extensions: .json (ours, or the "
                        "Proxmark3 client's with --to proxmark), .nfc, .eml, .mfd, .bin; needs no port")},
        {QStringLiteral("watch"),
         {QStringLiteral("interval"), QStringLiteral("card")},
         0,
         0,
         QStringLiteral("watch [--interval MS] [--card]"),
         QStringLiteral("a line as a tag (card) arrives or leaves, until Ctrl+C")},
        {QStringLiteral("program"),
         {QStringLiteral("serial-block"), QStringLiteral("serial-start"), QStringLiteral("serial-step"),
          QStringLiteral("serial-format"), QStringLiteral("count"), QStringLiteral("log"), QStringLiteral("again"),
          QStringLiteral("interval"), QStringLiteral("key"), QStringLiteral("key-type")},
         1,
         1,
         QStringLiteral("program TEMPLATE [--serial-block N --serial-start S [--serial-step K] "
                        "[--serial-format hex|dec]] [--count C] [--log FILE] [--again] [--interval MS] [--key HEX "
                        "[--key-type a|b]]"),
         QStringLiteral(
             "write TEMPLATE to each tag (or, for a card dump, each card) put on the reader, verified, until C "
             "or Ctrl+C")},
        {QStringLiteral("batch"),
         {QStringLiteral("keep-going")},
         0,
         1,
         QStringLiteral("batch [--keep-going] [FILE]"),
         QStringLiteral("commands from FILE or standard input")},
    };
    return commands;
}

const CommandSpec *FindCommand(const QString &name) {
    for (const CommandSpec &spec : Commands())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

QCommandLineOption MakeOption(const OptionSpec &spec) {
    const QStringList names = QString::fromLatin1(spec.names).split(u'|');
    const QString description = QString::fromLatin1(spec.description);
    return spec.valueName ? QCommandLineOption(names, description, QString::fromLatin1(spec.valueName))
                          : QCommandLineOption(names, description);
}

QString Description() {
    QStringList lines{QStringLiteral("Runs one operation of the Quorvan-1 reader board, or a batch of them."),
                      {},
                      QStringLiteral("Commands:")};
    for (const CommandSpec &spec : Commands())
        lines << QStringLiteral("  %1\n      %2").arg(spec.usage, spec.summary);
    lines << QString() << QStringLiteral("Without --uid, tag commands address the tag the board reads with A4.")
          << QStringLiteral(
                 "Dump files by extension: .json ours or the Proxmark3 client's (told by content), .nfc Flipper "
                 "Zero's, .eml and .mfd card images, .bin raw blocks; FORMAT names one: %1.")
                 .arg(DumpFormatNames())
          << QStringLiteral("Exit codes:") << QStringLiteral("  0  success")
          << QStringLiteral("  1  the board answered with a failure status")
          << QStringLiteral("  2  usage or input error (bad argument, hex or dump file)")
          << QStringLiteral("  3  the port could not be opened or was lost")
          << QStringLiteral("  4  no reply within the time-out")
          << QStringLiteral("  5  a damaged reply, or one that does not fit its request, not followed by a good one")
          << QStringLiteral("  6  a dump file or standard output could not be written")
          << QStringLiteral("  130, 143  stopped by Ctrl+C or a request to terminate, at the next safe point");
    return lines.join(u'\n');
}

struct GlobalParser {
    QCommandLineParser parser;
    QCommandLineOption port{{QStringLiteral("p"), QStringLiteral("port")},
                            QStringLiteral("The serial device (default: $%1).").arg(PortVariable),
                            QStringLiteral("PATH")};
    QCommandLineOption baud{{QStringLiteral("b"), QStringLiteral("baud")},
                            QStringLiteral("4800, 9600, 19200 (default) or 57600; 8 data bits, no parity, 1 stop bit."),
                            QStringLiteral("N")};
    QCommandLineOption timeout{{QStringLiteral("t"), QStringLiteral("timeout")},
                               QStringLiteral("How long to wait for each reply (default: from the speed)."),
                               QStringLiteral("MS")};
    QCommandLineOption json{QStringLiteral("json"), QStringLiteral("Results as JSON, one object per command.")};
    QCommandLineOption trace{QStringLiteral("trace"), QStringLiteral("Every frame on standard error.")};
    QCommandLineOption noConnect{QStringLiteral("no-connect"), QStringLiteral("Skip the A0 handshake.")};

    GlobalParser() {
        parser.setApplicationDescription(Description());
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({port, baud, timeout, json, trace, noConnect});
        parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command and its arguments."),
                                     QStringLiteral("COMMAND [arguments]"));
    }
};
} // namespace

int DefaultTimeoutMs(int baud) {
    // Every byte of the longest reply escaped, and STX, LEN's escape and ETX around them.
    constexpr int LongestReplyBytes = 3 + 2 * (static_cast<int>(MaxReplyPayload) + 3);
    return (LongestReplyBytes * BitsPerByte * 1000 + baud - 1) / baud + BoardMarginMs;
}

std::pair<CommandLine::Action, GlobalOptions> CommandLine::Parse(const QStringList &arguments) {
    GlobalParser p;
    if (!p.parser.parse(arguments))
        BadInput(p.parser.errorText());
    if (p.parser.isSet(QStringLiteral("help")))
        return {Action::Help, {}};
    if (p.parser.isSet(QStringLiteral("version")))
        return {Action::Version, {}};

    GlobalOptions options;
    options.command = p.parser.positionalArguments();
    if (options.command.isEmpty())
        BadInput(QStringLiteral("No command given"));
    options.port =
        p.parser.isSet(p.port) ? p.parser.value(p.port) : QProcessEnvironment::systemEnvironment().value(PortVariable);
    if (p.parser.isSet(p.baud)) {
        options.baud = p.parser.value(p.baud).toInt(); // 0 when it is no number
        if (std::ranges::find(LineSpeeds, options.baud) == LineSpeeds.end())
            BadInput(QStringLiteral("--baud takes 4800, 9600, 19200 or 57600, not '%1'").arg(p.parser.value(p.baud)));
    }
    options.timeoutMs = p.parser.isSet(p.timeout)
                            ? NumberArgument(QStringLiteral("--timeout"), p.parser.value(p.timeout), 1, MaxTimeoutMs)
                            : DefaultTimeoutMs(options.baud);
    options.json = p.parser.isSet(p.json);
    options.trace = p.parser.isSet(p.trace);
    options.noConnect = p.parser.isSet(p.noConnect);
    if (NeedsPort(options.command.front()) && options.port.isEmpty())
        BadInput(QStringLiteral("No serial port: give --port PATH or set %1").arg(PortVariable));
    return {Action::Run, options};
}

CommandCall CommandLine::ParseCommand(const QStringList &words) {
    const CommandSpec *spec = words.isEmpty() ? nullptr : FindCommand(words.front());
    if (!spec)
        BadInput(QStringLiteral("Unknown command '%1'; quorvan-cli --help lists them").arg(words.value(0)));

    QCommandLineParser parser;
    QHash<QString, QCommandLineOption> options;
    for (const QString &name : spec->options) {
        const QCommandLineOption option = MakeOption(CommandOptions().value(name));
        options.insert(name, option);
        parser.addOption(option);
    }
    if (!parser.parse(QStringList{spec->name} + words.mid(1)))
        BadInput(QStringLiteral("%1: %2").arg(spec->name, parser.errorText()));

    CommandCall call;
    call.name = spec->name;
    call.arguments = parser.positionalArguments();
    if (call.arguments.size() < spec->minArguments || call.arguments.size() > spec->maxArguments)
        BadInput(QStringLiteral("Usage: %1").arg(spec->usage));
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (!parser.isSet(it.value()))
            continue;
        if (it.value().valueName().isEmpty())
            call.flags.insert(it.key());
        else
            call.values.insert(it.key(), parser.value(it.value()));
    }
    return call;
}

QString CommandLine::HelpText() {
    return GlobalParser().parser.helpText();
}

bool CommandLine::NeedsPort(const QString &command) {
    return command != QLatin1String("ports") && command != QLatin1String("convert");
}
