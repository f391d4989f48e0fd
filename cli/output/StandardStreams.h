#pragma once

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

// Writes the UTF-8 text to standard output and flushes it; throws StandardOutputFailure unless all of it went out.
void WriteToStandardOutput(const QByteArray &text);

// Writes the line to standard error. A failure there goes unreported: there is nowhere left to report it, and the
// lines written there come with an exit code that already says the run failed.
void WriteLineToStandardError(const QString &line);
