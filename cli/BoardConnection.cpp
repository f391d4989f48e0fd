/*
 * Ties a serial link to a session. The constructor only prepares both and hands the session
 * OpenAndGreet, which opens the port and then makes the handshake.
 */
#include "cli/BoardConnection.h"

#include "link/SerialError.h"
#include "operations/ExitCodes.h"
#include "operations/Interruption.h"
#include "protocol/CommandSet.h"

#include "BuildSettings.h"

namespace {
constexpr int OnlyPort = 1; // the link's one port, the one given
} // namespace

BoardConnection::BoardConnection(const QString &port, const GlobalOptions &options, TraceWriter *trace)
    : options(options), link(PortBindings{port, {}}),
      session(link, Session::Timing{options.timeoutMs, DefaultTimeoutMs(options.baud)}, [this] { OpenAndGreet(); }) {
    link.SetTrace(trace);
    link.commBoard().SetWaitCheck(Interruption::EndWaitIfRequested);
}

void BoardConnection::OpenAndGreet() {
    try {
        link.OpenPort(OnlyPort, QString::number(options.baud));
    } catch (const SerialError &error) {
        // RunReported catches CliError alone, so a SerialError has to become one to be reported as
        // a port failure with its exit code.
        throw CliError(ExitCode::PortProblem, QString::fromStdString(error.what()));
    }
    if (!options.noConnect)
        session.Require(ConnectRequest::Code, ConnectRequest{BuildSettings::ConnectTag}.Payload());
}
