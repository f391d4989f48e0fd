#pragma once

#include "cli/parsing/CommandCall.h"
#include "link/BoardLink.h"
#include "operations/Session.h"

// One board on one port: its link, and the session that opens the port and greets the board before its first
// request. It lives and is used in one thread.
class BoardConnection {
public:
    // `trace`, when given, must outlive the connection.
    BoardConnection(const PortAddress &port, const GlobalOptions &options, TraceWriter *trace);

    Session &Board() { return session; }
    // Waits for a reply that may still be on its way before the port is closed; throws CliError.
    void Finish() { session.Finish(); }

private:
    void OpenAndGreet();

    const GlobalOptions &options;
    const PortAddress port;
    BoardLink link;
    Session session;
};
