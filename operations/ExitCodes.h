#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <stdexcept>

// What the program's exit code tells a script.
enum class ExitCode {
    Success = 0,
    BoardFailure = 1,
    BadInput = 2,
    PortProblem = 3,
    NoReply = 4,
    DamagedReply = 5,
    OutputFailure = 6,
    Interrupted = 130, // Ctrl+C (SIGINT)
    Terminated = 143,  // a request to terminate (SIGTERM)
};

// What the codes mean, as --help, the manual page and docs/cli.md tell it: a line for one code or for codes that
// mean the same.
struct ExitCodeMeaning {
    QList<ExitCode> codes;
    QString meaning;
};

inline const QList<ExitCodeMeaning> &ExitCodeMeanings() {
    static const QList<ExitCodeMeaning> meanings{
        {{ExitCode::Success}, QStringLiteral("success")},
        {{ExitCode::BoardFailure},
         QStringLiteral("the board answered with a failure status, a block read back differs, a restore left what "
                        "the board cannot set, a programmed tag failed, or the NDEF found is malformed or refuses "
                        "the write")},
        {{ExitCode::BadInput},
         QStringLiteral("usage or input error (bad argument, hex or dump file; a log another run holds)")},
        {{ExitCode::PortProblem},
         QStringLiteral("the port could not be opened or connected to, or was lost; with several "
                        "readers, one of them, even when the others went on and the run was stopped")},
        {{ExitCode::NoReply}, QStringLiteral("no reply within the time-out")},
        {{ExitCode::DamagedReply},
         QStringLiteral("a damaged reply, or one that does not fit its request, not followed by a good one; or a "
                        "line that kept sending after a request went unanswered")},
        {{ExitCode::OutputFailure}, QStringLiteral("a dump file or standard output could not be written")},
        {{ExitCode::Interrupted, ExitCode::Terminated},
         QStringLiteral("stopped by Ctrl+C or a request to terminate, at once, a write whose reply was awaited "
                        "told as may be written (watch and program after their summary)")},
    };
    return meanings;
}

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
