#pragma once

#include "cli/access/BoardConnection.h"
#include "cli/output/Output.h"
#include "cli/parsing/CommandCall.h"
#include "link/TraceWriter.h"

#include <memory>
#include <optional>

// One run of the program: the global options, the connection opened on first need, and the commands.
class CliApplication {
public:
    explicit CliApplication(GlobalOptions options);

    // Runs the command of the command line and returns the exit code.
    int Run();

private:
    struct BatchLine {
        QString path;
        int number;
    };

    // Runs one command line and reports its outcome, naming the batch line it came from, if any, in a
    // failure; returns its exit code.
    ExitCode RunReported(const QStringList &words, const BatchLine *where = nullptr);
    CommandResult RunCommand(const CommandCall &call);
    ExitCode RunBatch(const CommandCall &call);
    // The session to the board, which opens the port and greets the board before its first request.
    Session &Board();
    void FinishSession();

    GlobalOptions options;
    Output output;
    std::optional<TraceWriter> trace;
    std::unique_ptr<BoardConnection> connection;
    bool inBatch = false;
};
