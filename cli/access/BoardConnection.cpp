#include "cli/access/BoardConnection.h"

#include "link/SerialError.h"
#include "operations/ExitCodes.h"
#include "operations/Interruption.h"
#include "protocol/CommandSet.h"

#include "BuildSettings.h"

BoardConnection::BoardConnection(const PortAddress &port, const GlobalOptions &options, TraceWriter *trace)
    : options(options), port(port),
      session(link, Session::Timing{options.timeoutMs, DefaultTimeoutMs(options.baud)}, [this] { OpenAndGreet(); }) {
    link.SetTrace(trace);
    link.commBoard().SetWaitCheck(Interruption::EndWaitIfRequested);
}

void BoardConnection::OpenAndGreet() {
    try {
        link.Open(port, LineSettings{.baudRate = options.baud});
    } catch (const SerialError &error) {
        throw CliError(ExitCode::PortProblem, QString::fromStdString(error.what()));
    }
    if (!options.noConnect)
        session.Require(ConnectRequest::Code, ConnectRequest{BuildSettings::ConnectTag}.Payload());
}
