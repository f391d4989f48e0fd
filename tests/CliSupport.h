#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
