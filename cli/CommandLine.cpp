#include "cli/CommandLine.h"

#include "cli/CliCommands.h"
#include "cli/ExitCodes.h"
#include "cli/HexArgument.h"
#include "cli/OptionNames.h"
#include "dumps/DumpFormats.h"
#include "link/FrameTrace.h"
#include "link/NetworkAllowance.h"
#include "link/PortAddress.h"
#include "link/SerialError.h"
#include "protocol/CommandCodes.h"
#include "protocol/LineSpeeds.h"
#include "protocol/WireTime.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>

#include <array>

namespace {
constexpr int MaxTimeoutMs = 600000;

// The network's allowance of round trips as the help writes it out.
constexpr std::array<const char *, 6> RoundTripsInWords{"no",          "once",       "twice",
                                                        "three times", "four times", "five times"};
static_assert(NetworkAllowance::RoundTrips > 0 && NetworkAllowance::RoundTrips < int{RoundTripsInWords.size()},
              "the help writes the network's allowance of round trips in words");

QCommandLineOption MakeOption(const OptionDeclaration &declaration) {
    return declaration.kind == ValueKind::None
               ? QCommandLineOption(declaration.Names(), declaration.description)
               : QCommandLineOption(declaration.Names(), declaration.description, declaration.ValueName());
}

// The codes of one line of the exit codes' table: "130, 143".
QString CodesText(const QList<ExitCode> &codes) {
    QStringList numbers;
    for (const ExitCode code : codes)
        numbers << QString::number(static_cast<int>(code));
    return numbers.join(QStringLiteral(", "));
}

QString Description() {
    QStringList lines{QStringLiteral("Runs one operation of the Quorvan-1 reader board, or a batch of them."),
                      {},
                      QStringLiteral("Commands:")};
    for (const CommandDeclaration &command : CliCommands::All())
        lines << QStringLiteral("  %1\n      %2\n      e.g. quorvan-cli %3")
                     .arg(command.Usage(), command.summary, command.example);
    lines << QString()
          << QStringLiteral("Without %1, tag commands address the tag the board reads with %2.")
                 .arg(Opt::Dashed(Opt::Uid), FrameTrace::CommandCode(Cmd::ReadSerial15693))
          << QStringLiteral("Dump files by extension: %1; FORMAT names one: %2.")
                 .arg(DumpExtensionsDescribed(), DumpFormatNames().join(QStringLiteral(", ")))
          << QStringLiteral("The port is a serial device, or a serial port on the network: socket://HOST:PORT (raw "
                            "TCP) or rfc2217://HOST:PORT (Telnet with the COM-port option, which sets the speed on "
                            "the far side). Over the network the time-out grows by %1 the round trip measured on "
                            "connecting, and at least %2 ms.")
                 .arg(QLatin1String(RoundTripsInWords[NetworkAllowance::RoundTrips]))
                 .arg(NetworkAllowance::Floor.count())
          << QStringLiteral("Exit codes:");
    for (const ExitCodeMeaning &exit : ExitCodeMeanings())
        lines << QStringLiteral("  %1  %2").arg(CodesText(exit.codes), exit.meaning);
    return lines.join(u'\n');
}

// The value given for a choice, as the option declares it; a value it does not declare is refused.
QString Chosen(const OptionDeclaration &option, const QString &value) {
    for (const QString &declared : option.values)
        if (value.compare(declared, Qt::CaseInsensitive) == 0)
            return declared;
    BadInput(
        QStringLiteral("--%1 takes %2, not '%3'").arg(option.name, CliCommands::Alternatives(option.values), value));
}

// The value given for the option: a choice's as it declares it.
QString ValueOf(const OptionDeclaration &option, const QString &value) {
    return option.kind == ValueKind::Choice ? Chosen(option, value) : value;
}

// The command's options that take a value, each time it was given, in the order given.
QList<std::pair<QString, QString>> OrderedValues(const QCommandLineParser &parser, const CommandDeclaration &command) {
    QList<std::pair<QString, QString>> ordered;
    QHash<QString, int> given; // how many values of each option are in the list already
    for (const QString &typed : parser.optionNames())
        for (const TakenOption &taken : command.options) {
            const OptionDeclaration &option = CliCommands::CommandOption(taken.name);
            if (option.kind != ValueKind::None && option.Names().contains(typed))
                ordered.append({option.name, ValueOf(option, parser.values(option.name).value(given[option.name]++))});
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

    bool IsSet(const QString &option) const { return parser.isSet(option); }
    QString Value(const QString &option) const { return parser.value(option); }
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
            BadInput(QStringLiteral("%1 %2 is given twice: each reader needs a port of its own")
                         .arg(Opt::Dashed(Opt::Port), port));
}
} // namespace

int DefaultTimeoutMs(int baud) {
    return static_cast<int>(WireTime::ReplyTimeLimit(baud).count());
}

std::pair<CommandLine::Action, GlobalOptions> CommandLine::Parse(const QStringList &arguments) {
    GlobalParser p;
    if (!p.parser.parse(arguments))
        BadInput(p.parser.errorText());
    if (p.IsSet(QStringLiteral("help")))
        return {Action::Help, {}};
    if (p.IsSet(QStringLiteral("version")))
        return {Action::Version, {}};

    GlobalOptions options;
    options.command = p.parser.positionalArguments();
    if (options.command.isEmpty())
        BadInput(QStringLiteral("No command given"));
    options.ports = p.parser.values(Opt::Port);
    if (options.ports.isEmpty() && QProcessEnvironment::systemEnvironment().contains(PortVariable))
        options.ports << QProcessEnvironment::systemEnvironment().value(PortVariable);
    if (p.IsSet(Opt::Baud))
        options.baud = Chosen(CliCommands::ProgramOption(Opt::Baud), p.Value(Opt::Baud)).toInt();
    options.timeoutMs = p.IsSet(Opt::Timeout)
                            ? NumberArgument(Opt::Dashed(Opt::Timeout), p.Value(Opt::Timeout), 1, MaxTimeoutMs)
                            : DefaultTimeoutMs(options.baud);
    options.json = p.IsSet(Opt::Json);
    options.trace = p.IsSet(Opt::Trace);
    options.noConnect = p.IsSet(Opt::NoConnect);
    if (NeedsPort(options.command) && options.ports.value(0).isEmpty())
        BadInput(QStringLiteral("No serial port: give %1 or set %2")
                     .arg(CliCommands::ProgramOption(Opt::Port).WithValue(), PortVariable));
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
    for (const TakenOption &taken : command->options) {
        const QCommandLineOption option = MakeOption(CliCommands::CommandOption(taken.name));
        options.insert(taken.name, option);
        parser.addOption(option);
    }
    if (!parser.parse(QStringList{command->name} + words.mid(command->Words())))
        BadInput(QStringLiteral("%1: %2").arg(command->name, parser.errorText()));

    CommandCall call;
    call.name = command->name;
    call.arguments = parser.positionalArguments();
    if (call.arguments.size() < command->MinArguments() || call.arguments.size() > command->MaxArguments())
        BadInput(QStringLiteral("Usage: %1").arg(command->Usage()));
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (!parser.isSet(it.value()))
            continue;
        if (it.value().valueName().isEmpty())
            call.flags.insert(it.key());
        else
            call.values.insert(it.key(), ValueOf(CliCommands::CommandOption(it.key()), parser.value(it.value())));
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
