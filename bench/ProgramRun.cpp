#include "ProgramRun.h"

#include <QProcess>

#include <chrono>
#include <stdexcept>

namespace {
constexpr int RunLimitMs = 60000;

std::string Describe(const QProcess &process) {
    return (process.program() + u' ' + process.arguments().join(u' ')).toStdString();
}
} // namespace

ProgramRun RunProgram(const QString &program, const QStringList &arguments, const QString &outputFile) {
    using Clock = std::chrono::steady_clock;
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    const Clock::time_point start = Clock::now();
    process.start(program, arguments, QIODevice::ReadOnly);
    const bool ended = process.waitForFinished(RunLimitMs);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    if (process.error() == QProcess::FailedToStart)
        throw std::runtime_error("Cannot start " + Describe(process) + ": " + process.errorString().toStdString());
    ProgramRun run{seconds, process.readAllStandardOutput(), process.readAllStandardError()};
    if (!ended) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error(Describe(process) + " did not end within a minute");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(Describe(process) + " failed (exit code " + std::to_string(process.exitCode()) +
                                 "): " + run.errors.trimmed().toStdString());
    return run;
}
