#pragma once

#include "cli/CommandResult.h"
#include "cli/ExitCodes.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Standard output could not be written. Nothing more can be reported there, so this ends the run, a batch too,
// with ExitCode::OutputFailure and the message on standard error.
class StandardOutputFailure : public std::runtime_error {
public:
    explicit StandardOutputFailure(const QString &reason)
        : std::runtime_error(reason.toStdString()),
          message(QStringLiteral("Cannot write to standard output: %1").arg(reason)) {}

    QString message;
};

// Writes the bytes to standard output and flushes them; throws StandardOutputFailure unless all of them went out.
void WriteToStandardOutput(const QByteArray &bytes);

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
