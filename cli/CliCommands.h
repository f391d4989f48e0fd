#pragma once

#include "cli/CommandResult.h"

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
    QStringList values = {}; // a choice's values

    // The names a parser takes, the letter first.
    QStringList Names() const;
    // How usage lines and the completion write it: -o where it has a letter, --uid otherwise.
    QString Typed() const;
    QString ValueName() const;
};

// What a command's positional arguments are, for the completion.
enum class ArgumentKind { Words, Files };

// One command: all that the parser, the help, the shell's completion and the dispatch know of it.
struct CommandDeclaration {
    QString name = {};
    QString usage = {};       // the name, the options and the arguments, as the help shows them
    QString summary = {};     // one line
    QString example = {};     // a command line after the program's name
    QStringList options = {}; // the long names of the options it takes, all from CommandOptions()
    int minArguments = 0;
    int maxArguments = 0;
    ArgumentKind arguments = ArgumentKind::Words;
    bool needsPort = true;
    bool severalReaders = false; // takes --port more than once, a reader each
    // Runs it; none for a batch, which the application runs line by line.
    CommandRunner run = nullptr;

    // How many words its name takes: two for a subcommand such as "ndef read".
    qsizetype Words() const { return name.count(u' ') + 1; }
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
} // namespace CliCommands
