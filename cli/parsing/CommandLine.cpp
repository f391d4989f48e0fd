/*
 * Turns the typed arguments into an action with its GlobalOptions, and a command's words into a
 * CommandCall. This takes two stages, each with a Qt parser of its own. Parse moves the program's
 * options in front of a known command, lets the program's parser stop at the first positional
 * word, and leaves the rest in GlobalOptions::command. ParseCommand takes a command's words, typed
 * or from a batch line, and reads them with a parser built from that command's declaration. The
 * parsers and help texts draw on the CliCommands tables, and usage errors go through BadInput.
 */
#include "cli/parsing/CommandLine.h"

#include "cli/parsing/CliCommands.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/OptionNames.h"
#include "dumps/DumpFormats.h"
#include "link/FrameTrace.h"
#include "link/NetworkAllowance.h"
#include "link/PortAddress.h"
#include "link/SerialError.h"
#include "operations/ExitCodes.h"
#include "protocol/CommandCodes.h"
#include "protocol/LineSpeeds.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>

#include <algorithm>
#include <array>

namespace {
// Ten minutes. It bounds a --timeout given by the user; the default worked out from the speed is
// not checked against it.
constexpr int MaxTimeoutMs = 600000;

// The network's allowance of round trips as the help writes it out.
constexpr std::array<const char *, 6> RoundTripsInWords{"no",          "once",       "twice",
                                                        "three times", "four times", "five times"};
// RoundTrips is an index into the six words above, so 1 to 5 pass. Raising it to 6 stops the build
// here until another word is added, instead of reading past the array in Description().
static_assert(NetworkAllowance::RoundTrips > 0 && NetworkAllowance::RoundTrips < int{RoundTripsInWords.size()},
              "the help writes the network's allowance of round trips in words");

// Qt treats an option without a value name as a flag. ParseCommand relies on this when it sorts
// options into flags and values, so ValueName() must not be empty for a kind other than None.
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

// Put together at run time from the declared commands, the dump formats and the exit codes' table,
// so a change to those shows in the help without an edit here.
QString Description() {
    QStringList lines{QStringLiteral("Runs one operation of the Quorvan-1 reader board, or a batch of them."),
                      {},
                      QStringLiteral("Commands:")};
    for (const CommandDeclaration &command : CliCommands::All())
        lines << QStringLiteral("  %1\n      %2\n      e.g. quorvan-cli %3")
                     .arg(command.Usage(), command.summary, command.example);
    // In the network sentence the first arg() fills %1 and %2 together, and the second fills the
    // lowest marker left, %3. The order of the calls therefore matters.
    lines << QString()
          << QStringLiteral("Without %1, tag commands address the tag the board reads with %2.")
                 .arg(Opt::Dashed(Opt::Uid), FrameTrace::CommandCode(Cmd::ReadSerial15693))
          << QStringLiteral("The program's options (below) may also follow the command's name, as in quorvan-cli "
                            "ndef read --json. quorvan-cli COMMAND --help tells what each of its options does.")
          << QStringLiteral("Dump files by extension: %1; FORMAT names one: %2.")
                 .arg(DumpExtensionsDescribed(), DumpFormatNames().join(QStringLiteral(", ")))
          << QStringLiteral("The port is a serial device, or a serial port on the network: %1. Over the network the "
                            "time-out grows by %2 the round trip measured on connecting, and at least %3 ms.")
                 .arg(PortAddress::NetworkFormsDescribed(),
                      QLatin1String(RoundTripsInWords[NetworkAllowance::RoundTrips]))
                 .arg(NetworkAllowance::Floor.count())
          << QStringLiteral("Exit codes:");
    for (const ExitCodeMeaning &exit : ExitCodeMeanings())
        lines << QStringLiteral("  %1  %2").arg(CodesText(exit.codes), exit.meaning);
    return lines.join(u'\n');
}

// The value given for a choice, as the option declares it; a value it does not declare is refused.
QString Chosen(const OptionDeclaration &option, const QString &value) {
    // The declared spelling is returned, not the typed one, so later code can compare or convert
    // it exactly: for a value declared as "json", typing "JSON" gives "json".
    for (const QString &declared : option.values)
        if (value.compare(declared, Qt::CaseInsensitive) == 0)
            return declared;
    // No return follows, so the function depends on BadInput not coming back.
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
    // optionNames() has one entry for each time an option was typed, under the name used, while
    // values() gathers an option's values under all its names. The counter pairs the two: `-o a
    // --output b` gives the names o and output and the values a and b, so the first entry takes
    // index 0 and the second index 1.
    for (const QString &typed : parser.optionNames())
        for (const TakenOption &taken : command.options) {
            const OptionDeclaration &option = CliCommands::CommandOption(taken.name);
            if (option.kind != ValueKind::None && option.Names().contains(typed))
                ordered.append({option.name, ValueOf(option, parser.values(option.name).value(given[option.name]++))});
        }
    return ordered;
}

// The program's parser, fully set up on construction. Parse uses it to read the command line, and
// HelpText builds one just for its help text.
struct GlobalParser {
    QCommandLineParser parser;

    GlobalParser() {
        parser.setApplicationDescription(Description());
        // Everything from the first positional word on is left alone, so a command's own options,
        // which this parser does not know, cause no error: `read --uid E0` comes out as three
        // positional words. This is also why ProgramOptionsFirst has to move the program's options
        // forward beforehand.
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
        parser.addHelpOption();
        parser.addVersionOption();
        for (const OptionDeclaration &option : CliCommands::ProgramOptions())
            parser.addOption(MakeOption(option));
        // This only feeds the help text. Qt does not insist on a declared positional argument, so
        // Parse checks for a missing command itself.
        parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command and its arguments."),
                                     QStringLiteral("COMMAND [arguments]"));
    }

    bool IsSet(const QString &option) const { return parser.isSet(option); }
    QString Value(const QString &option) const { return parser.value(option); }
};

// The ports given; a malformed network address is a usage error, told before anything runs.
QList<PortAddress> Addresses(const QStringList &ports) {
    QList<PortAddress> addresses;
    // A SerialError is turned into a usage error here, and the first malformed port ends the
    // parsing.
    try {
        for (const QString &port : ports)
            addresses << PortAddress::Parse(port);
    } catch (const SerialError &error) {
        BadInput(QString::fromStdString(error.what()));
    }
    return addresses;
}

// Several ports are several readers, for the commands that drive them at once; each a port of its own.
void CheckReaders(const QList<PortAddress> &ports, const QStringList &command) {
    if (ports.size() < 2)
        return;
    const CommandDeclaration *declaration = CliCommands::FindIn(command);
    // An unknown command passes this check, since there is no declaration to judge it by;
    // ParseCommand refuses the name.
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
    // Ports are compared as parsed addresses, not as typed text. With A, B, A the first A already
    // counts two and is the one named in the message.
    for (const PortAddress &port : ports)
        if (ports.count(port) > 1)
            BadInput(QStringLiteral("%1 %2 is given twice: each reader needs a port of its own")
                         .arg(Opt::Dashed(Opt::Port), port.text));
}

// The option that a word of a command line names, among those given: --name, --name=value, -n or -nvalue. The word
// is the option's alone when it carries no value of its own.
const OptionDeclaration *Named(const QString &word, const QList<const OptionDeclaration *> &among,
                               bool &valueAttached) {
    // Expects a word that starts with '-' and is longer than one character, with "--" itself
    // handled by the caller. An option without a letter then cannot match a short word, as the
    // letter looked for is not empty. valueAttached is written only on a match, so callers set it
    // to false first. `--uid=E0` gives the name uid with a value attached; `-oout.bin` gives the
    // letter o and, being longer than two characters, a value attached too.
    const bool isLong = word.startsWith(QLatin1String("--"));
    const QString name = isLong ? word.mid(2).section(u'=', 0, 0) : word.mid(1, 1);
    for (const OptionDeclaration *option : among)
        if (isLong ? option->name == name : option->shortName == name) {
            valueAttached = isLong ? word.contains(u'=') : word.size() > 2;
            return option;
        }
    return nullptr;
}

// The pointers lead into the list that ProgramOptions() returns by reference. Looping over a local
// copy instead would leave them dangling.
QList<const OptionDeclaration *> ProgramOptionList() {
    QList<const OptionDeclaration *> options;
    for (const OptionDeclaration &option : CliCommands::ProgramOptions())
        options << &option;
    return options;
}

// The words from the command's name on, found as the program's parser finds its first positional argument: after the
// program's options and their values, or after "--".
QStringList CommandWords(const QStringList &typed) {
    const QList<const OptionDeclaration *> programOptions = ProgramOptionList();
    // Starts at 1 because the first entry is the program's name.
    for (qsizetype i = 1; i < typed.size(); ++i) {
        const QString &word = typed[i];
        if (word == QLatin1String("--"))
            return typed.mid(i + 1);
        // A lone "-" counts as a positional word, as it does for Qt.
        if (word.size() < 2 || !word.startsWith(u'-'))
            return typed.mid(i);
        bool valueAttached = false;
        // A separate value is stepped over so that it is not taken for the command: in `--port
        // COM3 read` the index passes COM3 and the words returned start at read. For
        // `--port=COM3`, a flag or an option not in the list, only the word itself is passed.
        if (const OptionDeclaration *option = Named(word, programOptions, valueAttached))
            if (option->kind != ValueKind::None && !valueAttached)
                ++i;
    }
    return {};
}

// The command line with the program's options that follow a known command moved before it, where the program's
// parser takes them: `ndef read --json` as `--json ndef read`. The words after the command are walked as its parser
// reads them, so that a value of one of its options (`--text --json`) stays its value.
QStringList ProgramOptionsFirst(const QStringList &arguments, const QStringList &command) {
    // Without a declaration there is no telling which words are values of the command's options,
    // so nothing is moved.
    const CommandDeclaration *declaration = CliCommands::FindIn(command);
    if (!declaration)
        return arguments;
    const QList<const OptionDeclaration *> programOptions = ProgramOptionList();
    QList<const OptionDeclaration *> commandOptions;
    for (const TakenOption &taken : declaration->options)
        commandOptions << &CliCommands::CommandOption(taken.name);

    // The command's words are the tail of the arguments, so the difference in size is the index of
    // its first word. For `quorvan-cli --trace read --json --uid E0` that is 6 - 4 = 2; --json is
    // moved, and the result is `quorvan-cli --trace --json read --uid E0`.
    const qsizetype start = arguments.size() - command.size();
    QStringList moved;
    QStringList kept = command.first(declaration->Words());
    for (qsizetype i = declaration->Words(); i < command.size(); ++i) {
        const QString &word = command[i];
        // The marker is kept along with what follows it, so that the command's parser also sees
        // where the options end.
        if (word == QLatin1String("--")) {
            kept << command.mid(i);
            break;
        }
        bool valueAttached = false;
        const bool isOption = word.size() > 1 && word.startsWith(u'-');
        // The program's options are looked up first, so a name declared for both would go to the
        // program. An option's separate value has to move with it, or it would stay behind as an
        // argument of the command.
        if (const OptionDeclaration *option = isOption ? Named(word, programOptions, valueAttached) : nullptr) {
            moved << word;
            if (option->kind != ValueKind::None && !valueAttached && i + 1 < command.size())
                moved << command[++i];
            continue;
        }
        kept << word;
        if (const OptionDeclaration *option = isOption ? Named(word, commandOptions, valueAttached) : nullptr)
            if (option->kind != ValueKind::None && !valueAttached && i + 1 < command.size())
                kept << command[++i];
    }
    // Moved options land after those typed before the command. Qt's value() gives the last one, so
    // `--timeout 500 read --timeout 900` ends up with 900, while values() still lists repeated
    // ports in the order typed.
    return arguments.first(start) + moved + kept;
}

// Whether the words after a known command's name ask for its help, before any "--" that ends its options.
bool AsksForHelp(const QStringList &command) {
    // The program's parser never sees a --help typed after the command, because
    // ProgramOptionsFirst moves only what ProgramOptions() declares. It is therefore looked for
    // among the command's words.
    const CommandDeclaration *declaration = CliCommands::FindIn(command);
    if (!declaration)
        return false;
    const QStringList after = command.mid(declaration->Words());
    const QStringList options =
        after.first(after.contains(QStringLiteral("--")) ? after.indexOf(QStringLiteral("--")) : after.size());
    return options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"));
}

// A command's help: its usage line, what it does and an example, as --help shows them, and each of its options.
QString CommandHelpText(const CommandDeclaration &command) {
    QStringList lines{QStringLiteral("Usage: quorvan-cli [options] %1").arg(command.Usage()),
                      QStringLiteral("      %1").arg(command.summary),
                      QStringLiteral("      e.g. quorvan-cli %1").arg(command.example)};
    // The rows are collected before any is written, because the width of the left column depends
    // on the longest. Next to `-o, --output FILE`, 17 characters, `--uid HEX` is padded with 8
    // spaces so that the descriptions line up.
    QList<std::pair<QString, QString>> rows;
    for (const TakenOption &taken : command.options) {
        const OptionDeclaration &option = CliCommands::CommandOption(taken.name);
        const QString value = option.kind == ValueKind::None ? QString() : u' ' + option.ValueName();
        rows.append({option.Typings().join(QStringLiteral(", ")) + value, option.description});
    }
    if (!rows.isEmpty()) {
        qsizetype width = 0;
        for (const auto &[names, description] : rows)
            width = std::max(width, names.size());
        lines << QString() << QStringLiteral("Options:");
        for (const auto &[names, description] : rows)
            lines << QStringLiteral("  %1  %2").arg(names.leftJustified(width), description);
    }
    lines << QString()
          << QStringLiteral("quorvan-cli --help tells the program's options, which may also follow the command's "
                            "name, and the exit codes.");
    return lines.join(u'\n') + u'\n';
}
} // namespace

// The order of the steps matters: help and version are answered before a command is required, a
// command's help before a port is, and the speed is settled before the time-out. The first entry
// of typed must be the program's name, which Qt's parser skips.
std::pair<CommandLine::Action, GlobalOptions> CommandLine::Parse(const QStringList &typed) {
    const QStringList arguments = ProgramOptionsFirst(typed, CommandWords(typed));
    GlobalParser p;
    // parse() only reports failure, where Qt's process() would print the error and exit by itself;
    // this way the error takes the same path as other bad input.
    if (!p.parser.parse(arguments))
        BadInput(p.parser.errorText());
    // The options returned here hold no command, for which HelpText gives the program's help.
    // `read --help` is caught further down and returns with its command filled in.
    if (p.IsSet(QStringLiteral("help")))
        return {Action::Help, {}};
    if (p.IsSet(QStringLiteral("version")))
        return {Action::Version, {}};

    GlobalOptions options;
    options.command = p.parser.positionalArguments();
    if (options.command.isEmpty())
        BadInput(QStringLiteral("No command given"));
    if (AsksForHelp(options.command))
        return {Action::Help, options};
    // The environment variable is consulted only when no --port was given, and its whole value
    // counts as one port.
    QStringList ports = p.parser.values(Opt::Port);
    if (ports.isEmpty() && QProcessEnvironment::systemEnvironment().contains(PortVariable))
        ports << QProcessEnvironment::systemEnvironment().value(PortVariable);
    // Chosen lets through only a declared speed, so toInt() works on the table's own text. Without
    // --baud the default in GlobalOptions stands.
    if (p.IsSet(Opt::Baud))
        options.baud = Chosen(CliCommands::ProgramOption(Opt::Baud), p.Value(Opt::Baud)).toInt();
    // Has to come after the speed, from which the default time-out is worked out.
    options.timeoutMs = p.IsSet(Opt::Timeout)
                            ? NumberArgument(Opt::Dashed(Opt::Timeout), p.Value(Opt::Timeout), 1, MaxTimeoutMs)
                            : DefaultTimeoutMs(options.baud);
    options.json = p.IsSet(Opt::Json);
    options.trace = p.IsSet(Opt::Trace);
    options.noConnect = p.IsSet(Opt::NoConnect);
    // value(0) is empty both for an empty list and for a first port that is itself empty, such as
    // a variable set to nothing, so one test covers both.
    if (NeedsPort(options.command) && ports.value(0).isEmpty())
        BadInput(QStringLiteral("No serial port: give %1 or set %2")
                     .arg(CliCommands::ProgramOption(Opt::Port).WithValue(), PortVariable));
    // Ports are parsed and checked even for a command that needs none, so a malformed address is
    // refused there as well.
    options.ports = Addresses(ports);
    CheckReaders(options.ports, options.command);
    return {Action::Run, options};
}

// Works from the words alone and keeps nothing between calls: the parser is built afresh each
// time, so the options of one batch line cannot carry over to the next.
CommandCall CommandLine::ParseCommand(const QStringList &words) {
    const CommandDeclaration *command = CliCommands::FindIn(words);
    // Catches a group's name standing alone or followed by a word that is no subcommand, and lists
    // the valid second words instead of calling the group unknown.
    if (!command && !CliCommands::Subcommands(words.value(0)).isEmpty())
        BadInput(QStringLiteral("%1 takes %2 after it; quorvan-cli --help tells what each does")
                     .arg(words.value(0), CliCommands::Subcommands(words.value(0)).join(QStringLiteral(", "))));
    if (!command)
        BadInput(QStringLiteral("Unknown command '%1'; quorvan-cli --help lists them").arg(words.value(0)));

    // Qt's default mode is kept here, unlike in GlobalParser, so a command's options may also
    // follow its arguments, as in `read 4 --uid E0`.
    QCommandLineParser parser;
    QHash<QString, QCommandLineOption> options;
    for (const TakenOption &taken : command->options) {
        const QCommandLineOption option = MakeOption(CliCommands::CommandOption(taken.name));
        options.insert(taken.name, option);
        parser.addOption(option);
    }
    // Qt skips the first entry as the program's name, so the command's name fills that place. It
    // is a single entry even for a subcommand: "ndef read" goes in whole and two words are dropped
    // from the front.
    if (!parser.parse(QStringList{command->name} + words.mid(command->Words()))) {
        // On the command line Parse has already moved the program's options away, so one found
        // here gets a message of its own. For other failures, such as a missing value, no unknown
        // name matches and the parser's own text is used.
        for (const QString &unknown : parser.unknownOptionNames())
            for (const OptionDeclaration &option : CliCommands::ProgramOptions())
                if (option.Names().contains(unknown))
                    BadInput(QStringLiteral("%1: %2 is an option of quorvan-cli itself, for its command line, not a "
                                            "batch file's line")
                                 .arg(command->name, option.Typings().last()));
        BadInput(QStringLiteral("%1: %2").arg(command->name, parser.errorText()));
    }

    CommandCall call;
    call.name = command->name;
    call.arguments = parser.positionalArguments();
    if (call.arguments.size() < command->MinArguments() || call.arguments.size() > command->MaxArguments())
        BadInput(QStringLiteral("Usage: %1").arg(command->Usage()));
    // The hash gives the options in no fixed order, which does no harm as flags and values are
    // unordered too. An option given several times leaves only its last value here; OrderedValues
    // keeps them all, in the order typed.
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

// An empty or unknown command gets the program's help, from a parser built only for that.
QString CommandLine::HelpText(const QStringList &command) {
    const CommandDeclaration *declaration = CliCommands::FindIn(command);
    return declaration ? CommandHelpText(*declaration) : GlobalParser().parser.helpText();
}

bool CommandLine::NeedsPort(const QStringList &command) {
    const CommandDeclaration *declaration = CliCommands::FindIn(command);
    return !declaration || declaration->needsPort; // an unknown name is told as such once the port is there
}
