#pragma once

#include <QJsonObject>
#include <QString>

#include <stdexcept>

// What the program's exit code tells a script.
enum class ExitCode {
    Success = 0,
    BoardFailure = 1,  // the board answered with a failure status, or the tag or card does not hold what was asked
    BadInput = 2,      // usage or input error, or a log another run holds
    PortProblem = 3,   // the port could not be opened or was lost
    NoReply = 4,       // no reply within the time-out
    DamagedReply = 5,  // a damaged reply not followed by a good one
    OutputFailure = 6, // a dump file or standard output could not be written
    Interrupted = 130, // Ctrl+C (SIGINT): stopped at the next safe point, after what was done is told
    Terminated = 143,  // a request to terminate (SIGTERM): likewise
};

// A command that cannot finish. `details` carries fields a script may want beside the message, such as
// which blocks a restore wrote before it stopped.
class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const QString &message, QJsonObject details = {})
        : std::runtime_error(message.toStdString()), code(code), message(message), details(std::move(details)) {}

    ExitCode code;
    QString message;
    QJsonObject details;
};

[[noreturn]] inline void BadInput(const QString &message) {
    throw CliError(ExitCode::BadInput, message);
}
