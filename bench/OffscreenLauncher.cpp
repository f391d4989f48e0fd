#include "OffscreenLauncher.h"

#include <stdexcept>

namespace {
constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 5000;
} // namespace

OffscreenLauncher::OffscreenLauncher() : environment(QProcessEnvironment::systemEnvironment()) {
    if (!home.isValid())
        throw std::runtime_error("Cannot make a scratch home folder: " + home.errorString().toStdString());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
}

void OffscreenLauncher::Start(QProcess &process, const QString &program, const QStringList &arguments,
                              Output output) const {
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    if (output == Output::Discard)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} + arguments,
                  QIODevice::ReadOnly);
    if (!process.waitForStarted(StartTimeoutMs))
        throw std::runtime_error("Cannot start " + program.toStdString() + ": " + process.errorString().toStdString());
}

void OffscreenLauncher::Stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(StopTimeoutMs)) {
        process.kill();
        process.waitForFinished(StopTimeoutMs);
    }
}
