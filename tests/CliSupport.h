#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

// Runs quorvan-cli as a user would, and what it gave back.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The build's quorvan-cli, or the program named by QUORVAN_CLI_UNDER_TEST: another build of it, or a wrapper that
// runs one (tests/windows/quorvan-cli-wine runs the Windows build under Wine).
inline QString CliExecutable() {
    const QString underTest = qEnvironmentVariable("QUORVAN_CLI_UNDER_TEST");
    return underTest.isEmpty() ? QStringLiteral(QUORVAN_CLI_EXECUTABLE) : underTest;
}

// Starts quorvan-cli with the arguments, its environment without QUORVAN_PORT.
inline void StartCli(QProcess &process, const QStringList &arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUORVAN_PORT"));
    process.setProcessEnvironment(environment);
    process.start(CliExecutable(), arguments);
    process.waitForStarted();
}

inline CliRun Finished(QProcess &process) {
    constexpr int FinishMs = 30000;
    process.waitForFinished(FinishMs);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

inline CliRun RunCli(const QStringList &arguments, const QByteArray &input = {}) {
    QProcess process;
    StartCli(process, arguments);
    process.write(input);
    process.closeWriteChannel();
    return Finished(process);
}

// A quorvan-cli that runs on; the test reads its lines as they come.
class RunningCli {
public:
    static constexpr int LineWaitMs = 15000;

    explicit RunningCli(const QStringList &arguments) { StartCli(process, arguments); }

    // Waits for the next line of standard output; empty when none came.
    QString NextLine() {
        const QDeadlineTimer deadline(LineWaitMs);
        while (!process.canReadLine() && process.state() == QProcess::Running &&
               process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    // Signals the program while it runs.
    void Signal(int signal) {
        if (const qint64 id = process.processId(); id > 0)
            ::kill(static_cast<pid_t>(id), signal);
    }
    CliRun End() { return Finished(process); }
    QProcess &Process() { return process; }
    // Waits until the run, given --trace, polls a reader's field for a tag: it holds its log by then.
    bool Polls() {
        QByteArray trace;
        const QDeadlineTimer deadline(LineWaitMs);
        process.setReadChannel(QProcess::StandardError);
        while (!(trace += process.readAllStandardError()).contains("| A4 tag serial") && !deadline.hasExpired())
            process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        process.setReadChannel(QProcess::StandardOutput);
        return trace.contains("| A4 tag serial");
    }

private:
    QProcess process;
};
