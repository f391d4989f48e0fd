// quorvan-cli: the reader board's operations from a shell or a script.

#include "cli/CliApplication.h"
#include "cli/output/Output.h"
#include "cli/output/StandardStreams.h"
#include "cli/parsing/CommandLine.h"
#include "cli/parsing/OptionNames.h"
#include "operations/ExitCodes.h"

#include "BuildSettings.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// A standard stream the caller closed (`>&-`) would give its number to the next file opened, and what is meant
// for standard output would go there: to the serial port, say. /dev/null opened the wrong way round takes the
// number instead, so that writing or reading through it fails as it would on the closed stream.
void HoldClosedStandardStreams() {
#ifdef Q_OS_UNIX
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY); // the lowest free number: this one
#endif
}

int Run(const QStringList &arguments) {
    try {
        const auto [action, options] = CommandLine::Parse(arguments);
        switch (action) {
        case CommandLine::Action::Help:
            WriteToStandardOutput(CommandLine::HelpText(options.command).toUtf8());
            return static_cast<int>(ExitCode::Success);
        case CommandLine::Action::Version:
            WriteToStandardOutput(QByteArray("quorvan-cli ") + BuildSettings::Version + '\n');
            return static_cast<int>(ExitCode::Success);
        case CommandLine::Action::Run:
            return CliApplication(options).Run();
        }
    } catch (const CliError &error) {
        Output(arguments.contains(Opt::Dashed(Opt::Json))).Failure({}, error);
        WriteLineToStandardError(QStringLiteral("Run quorvan-cli --help for the commands and options."));
        return static_cast<int>(error.code);
    }
    return static_cast<int>(ExitCode::Success);
}
} // namespace

int main(int argc, char *argv[]) {
    HoldClosedStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvan-cli"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildSettings::Version));

    try {
        return Run(QCoreApplication::arguments());
    } catch (const StandardOutputFailure &failure) {
        WriteLineToStandardError(QStringLiteral("quorvan-cli: ") + failure.message);
        return static_cast<int>(ExitCode::OutputFailure);
    }
}
