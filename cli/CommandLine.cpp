#include "cli/CommandLine.h"

#include "cli/CliCommands.h"
#include "cli/ExitCodes.h"
#include "cli/HexArgument.h"
#include "dumps/DumpFormats.h"
#include "link/PortAddress.h"
#include "link/SerialError.h"
#include "protocol/Frame.h"
#include "protocol/LineSpeeds.h"
#include "protocol/WireTime.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>

#include <chrono>

namespace {
constexpr int BoardMarginMs = 250;
constexpr int MaxTimeoutMs = 600000;

QCommandLineOption MakeOption(const OptionDeclaration &declaration) {
    return declaration.kind == ValueKind::None
               ? QCommandLineOption(declaration.Names(), declaration.description)
               : QCommandLineOption(declaration.Names(), declaration.description, declaration.ValueName());
}

QString Description() {
    QStringList lines{QStringLiteral("Runs one operation of the Quorvan-1 reader board, or a batch of them."),
                      {},
                      QStringLiteral("Commands:")};
    for (const CommandDeclaration &command : CliCommands::All())
        lines << QStringLiteral("  %1\n      %2\n      e.g. quorvan-cli %3")
                     .arg(command.usage, command.summary, command.example);
    lines << QString() << QStringLiteral("Without --uid, tag commands address the tag the board reads with A4.")
          << QStringLiteral(
                 "Dump files by extension: .json ours or the Proxmark3 client's (told by content), .nfc Flipper "
                 "Zero's, .eml and .mfd card images, .bin raw blocks; FORMAT names one: %1.")
                 .arg(DumpFormatNames())
          << QStringLiteral("The port is a serial device, or a serial port on the network: socket://HOST:PORT (raw "
                            "TCP) or rfc2217://HOST:PORT (Telnet with the COM-port option, which sets the speed on "
                            "the far side). Over the network the time-out grows by three times the round trip "
                            "measured on connecting, and at least 100 ms.")
          << QStringLiteral("Exit codes:") << QStringLiteral("  0  success")
          << QStringLiteral("  1  the board answered with a failure status, a block read back differs, a restore "
                            "left what the board cannot set, a programmed tag failed, or the NDEF found is "
                            "malformed or refuses the write")
          << QStringLiteral("  2  usage or input error (bad argument, hex or dump file; a log another run holds)")
          << QStringLiteral("  3  the port could not be opened or connected to, or was lost; with several "
                            "readers, one of them, even when the others went on and the run was stopped")
          << QStringLiteral("  4  no reply within the time-out")
          << QStringLiteral("  5  a damaged reply, or one that does not fit its request, not followed by a good one")
          << QStringLiteral("  6  a dump file or standard output could not be written")
          << QStringLiteral("  130, 143  stopped by Ctrl+C or a request to terminate, at the next safe point "
                            "(watch and program after their summary)");
    return lines.join(u'\n');
}

// The command's options that take a value, each time it was given, in the order given.
QList<std::pair<QString, QString>> OrderedValues(const QCommandLineParser &parser, const CommandDeclaration &command) {
    QList<std::pair<QString, QString>> ordered;
    QHash<QString, int> taken; // how many values of each option are in the list already
    for (const QString &typed : parser.optionNames())
        for (const QString &name : command.options) {
            const OptionDeclaration &option = CliCommands::CommandOption(name);
            if (option.kind != ValueKind::None && option.Names().contains(typed))
                ordered.append({name, parser.values(name).value(taken[name]++)});
        }
    return ordered;
}

struct GlobalParser {
    QCommandLineParser parser;

    GlobalParser() {
        parser.setApplicationDescription(Description());
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
        parser.addHelpOption();
        parser.addVersionOption();
        for (const OptionDeclaration &option : CliCommands::ProgramOptions())
            parser.addOption(MakeOption(option));
        parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command and its arguments."),
                                     QStringLiteral("COMMAND [arguments]"));
    }

    bool IsSet(const char *option) const { return parser.isSet(QLatin1String(option)); }
    QString Value(const char *option) const { return parser.value(QLatin1String(option)); }
};

// A malformed network address is a usage error, told before anything runs.
void CheckNetworkAddress(const QString &port) {
    try {
        PortAddress::Parse(port);
    } catch (const SerialError &error) {
        BadInput(QString::fromStdString(error.what()));
    }
}

// Several ports are several readers, for the commands that drive them at once; each a port of its own.
void CheckReaders(const QStringList &ports, const QStringList &command) {
    for (const QString &port : ports)
        CheckNetworkAddress(port);
    if (ports.size() < 2)
        return;
    const CommandDeclaration *declaration = CliCommands::FindIn(command);
    if (declaration && !declaration->severalReaders) {
        QStringList several;
        for (const CommandDeclaration &each : CliCommands::All())
            if (each.severalReaders)
                several << each.name;
        BadInput(QStringLiteral("%1 takes one port, not %2: only %3 drive several readers")
                     .arg(declaration->name)
                     .arg(ports.size())
                     .arg(several.join(QStringLiteral(" and "))));
    }
    for (const QString &port : ports)
        if (ports.count(port) > 1)
            BadInput(QStringLiteral("--port %1 is given twice: each reader needs a port of its own").arg(port));
}
} // namespace

int DefaultTimeoutMs(int baud) {
    // Every byte of the longest reply escaped, and STX, LEN's escape and ETX around them.
    constexpr std::size_t LongestReplyBytes = 3 + 2 * (MaxReplyPayload + 3);
    const auto wireTime = std::chrono::ceil<std::chrono::milliseconds>(WireTime::Of(LongestReplyBytes, baud));
    return static_cast<int>(wireTime.count()) + BoardMarginMs;
}

std::pair<CommandLine::Action, GlobalOptions> CommandLine::Parse(const QStringList &arguments) {
    GlobalParser p;
    if (!p.parser.parse(arguments))
        BadInput(p.parser.errorText());
    if (p.IsSet("help"))
        return {Action::Help, {}};
    if (p.IsSet("version"))
        return {Action::Version, {}};

    GlobalOptions options;
    options.command = p.parser.positionalArguments();
    if (options.command.isEmpty())
        BadInput(QStringLiteral("No command given"));
    options.ports = p.parser.values(QStringLiteral("port"));
    if (options.ports.isEmpty() && QProcessEnvironment::systemEnvironment().contains(PortVariable))
        options.ports << QProcessEnvironment::systemEnvironment().value(PortVariable);
    if (p.IsSet("baud")) {
        options.baud = p.Value("baud").toInt(); // 0 when it is no number
        if (!LineSpeeds::IsOffered(options.baud))
            BadInput(QStringLiteral("--baud takes %1, not '%2'")
                         .arg(QString::fromStdString(LineSpeeds::Text()), p.Value("baud")));
    }
    options.timeoutMs = p.IsSet("timeout")
                            ? NumberArgument(QStringLiteral("--timeout"), p.Value("timeout"), 1, MaxTimeoutMs)
                            : DefaultTimeoutMs(options.baud);
    options.json = p.IsSet("json");
    options.trace = p.IsSet("trace");
    options.noConnect = p.IsSet("no-connect");
    if (NeedsPort(options.command) && options.ports.value(0).isEmpty())
        BadInput(QStringLiteral("No serial port: give --port PATH or set %1").arg(PortVariable));
    CheckReaders(options.ports, options.command);
    return {Action::Run, options};
}

CommandCall CommandLine::ParseCommand(const QStringList &words) {
    const CommandDeclaration *command = CliCommands::FindIn(words);
    if (!command && !CliCommands::Subcommands(words.value(0)).isEmpty())
        BadInput(QStringLiteral("%1 takes %2 after it; quorvan-cli --help tells what each does")
                     .arg(words.value(0), CliCommands::Subcommands(words.value(0)).join(QStringLiteral(", "))));
    if (!command)
        BadInput(QStringLiteral("Unknown command '%1'; quorvan-cli --help lists them").arg(words.value(0)));

    QCommandLineParser parser;
    QHash<QString, QCommandLineOption> options;
    for (const QString &name : command->options) {
        const QCommandLineOption option = MakeOption(CliCommands::CommandOption(name));
        options.insert(name, option);
        parser.addOption(option);
    }
    if (!parser.parse(QStringList{command->name} + words.mid(command->Words())))
        BadInput(QStringLiteral("%1: %2").arg(command->name, parser.errorText()));

    CommandCall call;
    call.name = command->name;
    call.arguments = parser.positionalArguments();
    if (call.arguments.size() < command->minArguments || call.arguments.size() > command->maxArguments)
        BadInput(QStringLiteral("Usage: %1").arg(command->usage));
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (!parser.isSet(it.value()))
            continue;
        if (it.value().valueName().isEmpty())
            call.flags.insert(it.key());
        else
            call.values.insert(it.key(), parser.value(it.value()));
    }
    call.ordered = OrderedValues(parser, *command);
    return call;
}

QString CommandLine::HelpText() {
    return GlobalParser().parser.helpText();
}

bool CommandLine::NeedsPort(const QStringList &command) {
    const CommandDeclaration *declaration = CliCommands::FindIn(command);
    return !declaration || declaration->needsPort; // an unknown name is told as such once the port is there
}
