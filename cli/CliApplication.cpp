#include "cli/CliApplication.h"

#include "cli/CardCommands.h"
#include "cli/InputFile.h"
#include "cli/PortList.h"
#include "cli/TagCommands.h"
#include "link/SerialError.h"
#include "protocol/CommandSet.h"

#include "BuildSettings.h"

#include <QProcess>
#include <QTextStream>

namespace {
constexpr int OnlyPort = 1; // the device given on the command line

CommandResult Connect(Session &, const CommandCall &) {
    return {{}, {QStringLiteral("connected")}}; // the handshake ran when the session opened
}

const QHash<QString, CommandRunner> &Runners() {
    static const QHash<QString, CommandRunner> runners{
        {QStringLiteral("connect"), &Connect},
        {QStringLiteral("serial"), &TagCommands::Serial},
        {QStringLiteral("info"), &TagCommands::Info},
        {QStringLiteral("read"), &TagCommands::Read},
        {QStringLiteral("write"), &TagCommands::Write},
        {QStringLiteral("dump"), &TagCommands::Dump},
        {QStringLiteral("restore"), &TagCommands::Restore},
        {QStringLiteral("card-serial"), &CardCommands::Serial},
        {QStringLiteral("card-read"), &CardCommands::Read},
        {QStringLiteral("card-write"), &CardCommands::Write},
        {QStringLiteral("card-dump"), &CardCommands::Dump},
    };
    return runners;
}

bool IsBatchSkipped(const QString &line) {
    const QString text = line.trimmed();
    return text.isEmpty() || text.startsWith(u'#');
}
} // namespace

CliApplication::CliApplication(GlobalOptions options) : options(std::move(options)), output(this->options.json) {
    if (this->options.trace)
        trace.emplace();
}

int CliApplication::Run() {
    return static_cast<int>(RunReported(options.command));
}

ExitCode CliApplication::RunReported(const QStringList &words) {
    try {
        const CommandCall call = CommandLine::ParseCommand(words);
        if (call.name == QLatin1String("batch"))
            return RunBatch(call);
        output.Success(call.name, RunCommand(call));
        return ExitCode::Success;
    } catch (const CliError &error) {
        output.Failure(words.value(0), error);
        return error.code;
    }
}

CommandResult CliApplication::RunCommand(const CommandCall &call) {
    if (call.name == QLatin1String("ports"))
        return ListPorts();
    Session &board = Connected();
    if (call.name == QLatin1String("connect") && options.noConnect)
        board.Require(ConnectRequest::Code, ConnectRequest{BuildSettings::ConnectTag}.Payload());
    return Runners().value(call.name)(board, call);
}

Session &CliApplication::Connected() {
    if (session)
        return *session;
    link = std::make_unique<BoardLink>(PortBindings{options.port, {}});
    link->SetTrace(trace ? &*trace : nullptr);
    try {
        link->OpenPort(OnlyPort, QString::number(options.baud));
    } catch (const SerialError &error) {
        link.reset();
        throw CliError(ExitCode::PortProblem, QString::fromStdString(error.what()));
    }
    session = std::make_unique<Session>(*link, options.timeoutMs);
    if (!options.noConnect)
        session->Require(ConnectRequest::Code, ConnectRequest{BuildSettings::ConnectTag}.Payload());
    return *session;
}

ExitCode CliApplication::RunBatch(const CommandCall &call) {
    if (inBatch)
        BadInput(QStringLiteral("A batch cannot run another batch"));
    inBatch = true;
    const bool keepGoing = call.Has(QStringLiteral("keep-going"));
    QTextStream lines(ReadInputFile(call.arguments.value(0, QStringLiteral("-"))));
    ExitCode first = ExitCode::Success;
    QString line;
    while (lines.readLineInto(&line)) {
        if (IsBatchSkipped(line))
            continue;
        const ExitCode code = RunReported(QProcess::splitCommand(line));
        if (code == ExitCode::Success)
            continue;
        if (first == ExitCode::Success)
            first = code;
        if (!keepGoing)
            break;
    }
    return first;
}
