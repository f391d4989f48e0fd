#pragma once

#include "cli/output/CommandResult.h"
#include "cli/output/StandardStreams.h"
#include "operations/ExitCodes.h"

#include <QString>

// Results on standard output, as text or one JSON object a line; errors as text on standard error, or
// with --json as an object with "ok": false on standard output.
class Output {
public:
    explicit Output(bool json) : json(json) {}

    void Success(const QString &command, const CommandResult &result) const;
    // Something a running command saw: its lines, or its JSON object as it is.
    void Event(const CommandResult &event) const;
    void Failure(const QString &command, const CliError &error) const;

private:
    void PrintLines(const CommandResult &result) const;

    bool json;
};
