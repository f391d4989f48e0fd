#include "PtyBoard.h"

#include <QDeadlineTimer>

PtyBoard::~PtyBoard() {
    stop();
}

QString PtyBoard::executable() {
    return QStringLiteral(QUORVAN_BOARD_EXECUTABLE);
}

bool PtyBoard::start(const QStringList &arguments) {
    process.setProgram(executable());
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(StartTimeoutMs)) {
        error = QStringLiteral("quorvan-board did not start: %1").arg(process.errorString());
        return false;
    }

    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
        process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    if (!process.canReadLine()) {
        error = process.state() == QProcess::Running
                    ? QStringLiteral("quorvan-board named no device within %1 ms").arg(StartTimeoutMs)
                    : QStringLiteral("quorvan-board ended with exit code %1 before naming its device")
                          .arg(process.exitCode());
        return false;
    }
    devicePath = QString::fromLocal8Bit(process.readLine()).trimmed();
    return true;
}

bool PtyBoard::stop() {
    if (process.state() == QProcess::NotRunning)
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    process.terminate();
    if (!process.waitForFinished(StopTimeoutMs)) {
        process.kill();
        process.waitForFinished(StopTimeoutMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
