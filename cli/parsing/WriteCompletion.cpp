// Run by the build: writes the bash completion of quorvan-cli to the file named, from the commands quorvan-cli
// declares. It fails the build, saying why, where a command names an option no one declares or one that is also the
// program's own, declares its options or arguments in an order its usage line cannot show, or its example is not a
// command line that command takes.

#include "cli/parsing/BashCompletion.h"
#include "cli/parsing/CliCommands.h"
#include "cli/parsing/CommandLine.h"
#include "operations/ExitCodes.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <stdexcept>

namespace {
// What is wrong with how the command's usage line would read, or nothing.
QString UsageFault(const CommandDeclaration &command) {
    if (!command.options.isEmpty() && command.options.first().use != OptionUse::Optional &&
        command.options.first().use != OptionUse::Required)
        return QStringLiteral("its first option goes with one before it, which there is not");
    for (qsizetype i = 1; i < command.arguments.size(); ++i)
        if (command.arguments[i - 1].optional && !command.arguments[i].optional)
            return QStringLiteral("its argument %1 follows an optional one").arg(command.arguments[i].name);
    return {};
}

// How the option is typed (--name or -n) where one of the program's own options is typed so too, or nothing.
QString ProgramOptionNamed(const OptionDeclaration &option) {
    for (const OptionDeclaration &own : CliCommands::ProgramOptions())
        for (const QString &typed : option.Typings())
            if (own.Typings().contains(typed))
                return typed;
    return {};
}

// What is wrong with the declaration of the command, or nothing.
QString Fault(const CommandDeclaration &command) {
    if (const QString fault = UsageFault(command); !fault.isEmpty())
        return fault;
    try {
        for (const TakenOption &option : command.options)
            if (const QString clash = ProgramOptionNamed(CliCommands::CommandOption(option.name)); !clash.isEmpty())
                return QStringLiteral("its option %1 is also quorvan-cli's own, which may follow the command")
                    .arg(clash);
    } catch (const std::out_of_range &error) {
        return QString::fromStdString(error.what());
    }
    try {
        const CommandCall call = CommandLine::ParseCommand(QProcess::splitCommand(command.example));
        if (call.name != command.name)
            return QStringLiteral("its example runs %1").arg(call.name);
    } catch (const CliError &error) {
        return QStringLiteral("its example '%1' does not parse: %2").arg(command.example, error.message);
    }
    return {};
}
} // namespace

int main(int argc, char *argv[]) {
    QTextStream errors(stderr);
    if (argc != 2) {
        errors << "usage: " << argv[0] << " OUTPUT" << Qt::endl;
        return 2;
    }
    bool faulty = false;
    for (const CommandDeclaration &command : CliCommands::All())
        if (const QString fault = Fault(command); !fault.isEmpty()) {
            errors << "quorvan-cli's command " << command.name << ": " << fault << Qt::endl;
            faulty = true;
        }
    if (faulty)
        return 1;

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(BashCompletionScript().toUtf8()) < 0 ||
        !file.flush()) {
        errors << "cannot write " << file.fileName() << ": " << file.errorString() << Qt::endl;
        return 1;
    }
    return 0;
}
