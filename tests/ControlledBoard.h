#pragma once

#include "PtyBoard.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QtTest>

// quorvan-board with --control: the test puts tags and cards in its field and takes them away.
class ControlledBoard {
public:
    static constexpr int AnswerTimeoutMs = 15000;

    explicit ControlledBoard(const QStringList &options = {}) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(PtyBoard::executable(), QStringList{QStringLiteral("--control")} + options);
        if (process.waitForReadyRead(PtyBoard::StartTimeoutMs))
            devicePath = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~ControlledBoard() {
        process.terminate();
        process.waitForFinished(PtyBoard::StopTimeoutMs);
    }

    QString Path() const { return devicePath; }

    // Sends the control line and returns the board's answer.
    QString Control(const QString &line) {
        process.write(line.toLatin1() + '\n');
        const QDeadlineTimer deadline(AnswerTimeoutMs);
        while (!process.canReadLine() && process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    void Put(const QString &uid) { QCOMPARE(Control(QStringLiteral("tag ") + uid), "ok tag " + uid + " in the field"); }
    void Remove() { QCOMPARE(Control(QStringLiteral("remove tag")), QStringLiteral("ok tag removed")); }

private:
    QProcess process;
    QString devicePath;
};
