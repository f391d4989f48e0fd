#pragma once

#include "cli/output/CommandResult.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

// What follows an option, which the help shows and the shell's completion offers.
enum class ValueKind {
    None,   // a flag, which takes no value
    Text,   // typed as it is: a number or hexadecimal digits
    File,   // a path to a file
    Device, // a serial device
    Choice, // one of the option's values
};

// One option, of a command or of the program.
struct OptionDeclaration {
    QString name = {};      // the long name, by which a CommandCall holds its value
    QString shortName = {}; // a letter, or empty
    ValueKind kind = ValueKind::None;
    QString valueName = {}; // what the help shows for the value; a choice shows its values, a|b, unless given one
    QString description = {};
    QStringList values = {}; // a choice's values: the parser takes these alone, in any case, and gives them as here

    // The names a parser takes, the letter first.
    QStringList Names() const;
    // How usage lines and the completion write it: -o where it has a letter, --uid otherwise.
    QString Typed() const;
    QString ValueName() const;
    // How a message names it with its value: --key HEX.
    QString WithValue() const;
    // Every way it is typed, the letter first: -o, --output.
    QStringList Typings() const;
};

// How a command takes an option, which its usage line shows.
enum class OptionUse {
    Optional, // [--uid HEX]
    Required, // -o FILE, which the runner refuses the command without
    With,     // given with the optional one before it, in its brackets: [--smart-poster URL --title TEXT]
    Within,   // optional, and only beside the one before it: [--text TEXT [--lang xx]]
};

// An option as one command takes it.
struct TakenOption {
    TakenOption(QLatin1String name, OptionUse use = OptionUse::Optional) : name(name), use(use) {}

    QString name; // the long name, declared in CommandOptions()
    OptionUse use;
};

// One positional argument of a command.
struct ArgumentDeclaration {
    // File and Dump: a file the completion offers files for; a Dump never a programming run's log.
    enum class Kind { Word, File, Dump };
    QString name; // as usage lines show it: FIRST
    Kind kind = Kind::Word;
    bool optional = false; // only the last ones may be
};

// One command: all that the parser, the help, the shell's completion and the dispatch know of it.
struct CommandDeclaration {
    QString name = {};
    QString summary = {};            // one line
    QString example = {};            // a command line after the program's name
    QList<TakenOption> options = {}; // in the order its usage line shows them
    QList<ArgumentDeclaration> arguments = {};
    bool needsPort = true;
    bool severalReaders = false; // takes --port more than once, a reader each
    // Runs it; none for a batch, which the application runs line by line.
    CommandRunner run = nullptr;

    // How many words its name takes: two for a subcommand such as "ndef read".
    qsizetype Words() const { return name.count(u' ') + 1; }
    qsizetype MinArguments() const;
    qsizetype MaxArguments() const { return arguments.size(); }
    bool TakesFiles() const;
    // The name, the options and the arguments, as the help shows them: read [--uid HEX] FIRST [COUNT].
    QString Usage() const;
};

namespace CliCommands {
// Every command, in the order the help lists them.
const QList<CommandDeclaration> &All();
const CommandDeclaration *Find(const QString &name);
// The command a command line's words start with: its first word, or its first two for a subcommand.
const CommandDeclaration *FindIn(const QStringList &words);
// The second words of the commands whose first word is `group`: read, write… for ndef; none for a command.
QStringList Subcommands(const QString &group);
// The first words of the commands, each once, in the order the help lists them.
QStringList FirstWords();

// Every option a command may take.
const QList<OptionDeclaration> &CommandOptions();
// The option of the name; throws std::out_of_range for a name no option has.
const OptionDeclaration &CommandOption(const QString &name);

// The program's own options, before the command, but for --help and --version.
const QList<OptionDeclaration> &ProgramOptions();
// The option of the name; throws std::out_of_range for a name no option has.
const OptionDeclaration &ProgramOption(const QString &name);

// Values as a sentence names them: "a, b or c".
QString Alternatives(const QStringList &values);
} // namespace CliCommands
