/*
 * Runs one command line, or the lines of a batch, and turns each outcome into output and an exit
 * code. Run calls RunReported, which parses the words and passes the call to RunCommand or
 * RunBatch; RunBatch comes back to RunReported for the lines it runs. The commands share one
 * connection, made when a command first asks for the board and finished once at the end.
 */
#include "cli/CliApplication.h"

#include "cli/parsing/CliCommands.h"
#include "cli/parsing/CommandLine.h"
#include "cli/parsing/OptionNames.h"
#include "operations/InputFile.h"
#include "operations/Interruption.h"

#include <QProcess>

namespace {
bool IsBatchSkipped(const QString &line) {
    const QString text = line.trimmed();
    return text.isEmpty() || text.startsWith(u'#');
}
} // namespace

// By now the parameter has been moved from, so json is read from the member, which has to stay
// declared before output.
CliApplication::CliApplication(GlobalOptions options) : options(std::move(options)), output(this->options.json) {
    if (this->options.trace)
        trace.emplace();
}

int CliApplication::Run() {
    Interruption::Install();
    const ExitCode code = RunReported(options.command);
    if (connection)
        FinishSession();
    return static_cast<int>(code);
}

ExitCode CliApplication::RunReported(const QStringList &words, const BatchLine *where) {
    try {
        Interruption::StopIfRequested();
        const CommandCall call = CommandLine::ParseCommand(words);
        if (!CliCommands::Find(call.name)->run) // a batch: it runs other lines, each reported as it runs
            return RunBatch(call);
        const CommandResult result = RunCommand(call);
        output.Success(call.name, result);
        return result.code;
    } catch (CliError &error) {
        if (where) {
            const QString file = where->path == StandardStream ? QString() : where->path + u' ';
            error.message = QStringLiteral("%1line %2: %3").arg(file).arg(where->number).arg(error.message);
            error.details.insert(QStringLiteral("line"), where->number);
        }
        // The raw first word, since parsing itself may have failed; it is empty when there were no
        // words.
        output.Failure(words.value(0), error);
        return error.code;
    }
}

CommandResult CliApplication::RunCommand(const CommandCall &call) {
    const CommandContext context{call, options, [this]() -> Session & { return Board(); },
                                 [this](const CommandResult &event) { output.Event(event); }};
    return CliCommands::Find(call.name)->run(context);
}

Session &CliApplication::Board() {
    if (!connection)
        connection = std::make_unique<BoardConnection>(options.ports.value(0), options, trace ? &*trace : nullptr);
    return connection->Board();
}

void CliApplication::FinishSession() {
    try {
        connection->Finish();
    } catch (const CliError &error) {
        output.Failure({}, error); // the outcome is told already; this only adds to it
    }
}

ExitCode CliApplication::RunBatch(const CommandCall &call) {
    if (inBatch)
        BadInput(QStringLiteral("A batch cannot run another batch"));
    // Never cleared, as a run has one batch at most; a batch line naming batch fails with its line
    // number.
    inBatch = true;
    const bool keepGoing = call.Has(Opt::KeepGoing);
    const QString path = call.arguments.value(0, StandardStream);
    InputLines lines(path);
    ExitCode first = ExitCode::Success;
    while (const std::optional<QString> line = lines.Next()) {
        if (IsBatchSkipped(*line))
            continue;
        const BatchLine where{path, lines.Number()};
        const ExitCode code = RunReported(QProcess::splitCommand(*line), &where);
        if (code == ExitCode::Success)
            continue;
        // The first failure is kept: a PortProblem and then a BoardFailure return PortProblem. A
        // stop replaces either, and ends the batch even with --keep-going.
        if (first == ExitCode::Success || Interruption::IsStop(code))
            first = code;
        if (!keepGoing || Interruption::IsStop(code))
            break;
    }
    return first;
}
