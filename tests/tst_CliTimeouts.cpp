// How long quorvan-cli waits: for a reply, unless --timeout is given, the wire time of the longest reply the board
// can send, every byte of it escaped, rounded up to the millisecond, and the board's margin of 250 ms; and, once
// Ctrl+C or SIGTERM comes, no longer at any wait.
#include "CliSupport.h"
#include "PseudoTerminal.h"
#include "PtyBoard.h"

#include "cli/parsing/CommandCall.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {
constexpr int WaitMs = 15000;
// Well into a wait: the stop comes this long after the frame that started it went out.
constexpr int StopAfterMs = 300;
// At once: the waits look for a stop every 50 ms; the rest is a busy machine's.
constexpr qint64 AtOnceMs = 1000;
const QString Uid = QStringLiteral("78563412000104E0"); // the virtual board's tag

// A quorvan-cli stopped by a signal, and how long it took to end after the signal.
struct Stopped {
    CliRun run;
    qint64 tookMs = -1;
};

// Runs quorvan-cli with --trace and the input, signals it StopAfterMs after standard error showed `seen` (calling
// `onSeen` then), and waits for its end with the test's events handled all along.
Stopped RunAndStop(const QStringList &arguments, const QString &seen, int signal, const QByteArray &input = {},
                   const std::function<void()> &onSeen = {}) {
    QProcess cli;
    StartCli(cli, QStringList{QStringLiteral("--trace")} + arguments);
    cli.write(input);
    cli.closeWriteChannel();
    QString err;
    const QDeadlineTimer deadline(WaitMs);
    while (!err.contains(seen) && cli.state() == QProcess::Running && !deadline.hasExpired()) {
        QTest::qWait(10);
        err += QString::fromUtf8(cli.readAllStandardError());
    }
    if (!err.contains(seen))
        return {Finished(cli), -1};
    if (onSeen)
        onSeen();
    QTest::qWait(StopAfterMs);
    QElapsedTimer took;
    took.start();
    ::kill(static_cast<pid_t>(cli.processId()), signal);
    while (cli.state() == QProcess::Running && !deadline.hasExpired())
        QTest::qWait(5);
    const qint64 tookMs = took.elapsed();
    CliRun run = Finished(cli);
    run.err.prepend(err);
    return {run, tookMs};
}

} // namespace

class tst_CliTimeouts : public QObject {
    Q_OBJECT

private slots:
    void defaultFollowsTheSpeed_data();
    void defaultFollowsTheSpeed();
    void stopEndsTheWaitForAReplyAtOnce_data();
    void stopEndsTheWaitForAReplyAtOnce();
    void lateReplyAfterAStopIsNotTheNextProgramsAnswer();
    void stopEndsTheWaitForAQuietLineAtOnce_data();
    void stopEndsTheWaitForAQuietLineAtOnce();
    void stopEndsTheWaitForARequestToGoOutAtOnce();
};

void tst_CliTimeouts::defaultFollowsTheSpeed_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("timeoutMs");
    // 513 bytes of 10 bits: 1068.75 ms at 4800 baud, 534.375 at 9600, 267.1875 at 19200, 89.0625 at 57600.
    QTest::newRow("4800") << 4800 << 1319;
    QTest::newRow("9600") << 9600 << 785;
    QTest::newRow("19200") << 19200 << 518;
    QTest::newRow("57600") << 57600 << 340;
}

void tst_CliTimeouts::defaultFollowsTheSpeed() {
    QFETCH(int, baud);
    QFETCH(int, timeoutMs);
    QCOMPARE(DefaultTimeoutMs(baud), timeoutMs);
}

void tst_CliTimeouts::stopEndsTheWaitForAReplyAtOnce_data() {
    QTest::addColumn<QStringList>("boardOptions");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QList<std::pair<const char *, QStringList>> boards{{"never answered", {"--silent", "A5"}},
                                                             {"answered late", {"--delay", "20000"}}};
    for (const auto &[name, options] : boards) {
        QTest::addRow("%s, Ctrl+C", name) << options << int{SIGINT} << 130 << "Interrupted (Ctrl+C)";
        QTest::addRow("%s, SIGTERM", name) << options << int{SIGTERM} << 143 << "Stopped by a request to terminate";
    }
}

// A read whose reply the time-out would wait 30 s for ends as soon as it is stopped, and prints nothing read.
void tst_CliTimeouts::stopEndsTheWaitForAReplyAtOnce() {
    QFETCH(QStringList, boardOptions);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    PtyBoard board;
    QVERIFY2(board.start(boardOptions), qPrintable(board.errorString()));
    const Stopped stopped = RunAndStop(
        {"-p", board.path(), "-t", "30000", "--no-connect", "read", "--uid", Uid, "0", "4"}, "A5 tag read", signal);
    QVERIFY2(stopped.tookMs >= 0, qPrintable(stopped.run.err));
    QCOMPARE(stopped.run.exitCode, exitCode);
    QVERIFY2(stopped.run.err.endsWith(message + u'\n'), qPrintable(stopped.run.err));
    QCOMPARE(stopped.run.out, QString());
    QVERIFY2(stopped.tookMs < AtOnceMs, qPrintable(QString::number(stopped.tookMs)));
}

// The program stopped while its reply was on its way closes the port at once. The reply reaches the next program
// while that one greets the board, which passes over it: what it prints is its own read.
void tst_CliTimeouts::lateReplyAfterAStopIsNotTheNextProgramsAnswer() {
    PtyBoard board;
    QVERIFY2(board.start({"--delay", "1000"}), qPrintable(board.errorString()));
    const Stopped stopped = RunAndStop(
        {"-p", board.path(), "-t", "30000", "--no-connect", "read", "--uid", Uid, "0", "4"}, "A5 tag read", SIGINT);
    QCOMPARE(stopped.run.exitCode, 130);
    const CliRun next = RunCli({"-p", board.path(), "-t", "5000", "read", "--uid", Uid, "4", "4"});
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.out, QStringLiteral("4 04040404\n5 05050505\n6 06060606\n7 07070707\n"));
}

void tst_CliTimeouts::stopEndsTheWaitForAQuietLineAtOnce_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    const QByteArray twoReads = "read --uid " + Uid.toLatin1() + " 0 1\nread --uid " + Uid.toLatin1() + " 1 1\n";
    // The stop is the outcome of the line it ends.
    QTest::newRow("before the next request") << QStringList{"batch", "--keep-going"} << twoReads << 130;
    // The read had failed and said so: the stop ends the wait before the port closes, and the exit stays the read's.
    QTest::newRow("before the port closes") << QStringList{"read", "--uid", Uid, "0", "1"} << QByteArray() << 4;
}

// A request goes unanswered, and the line then sends without end: the wait for it to be quiet, up to ten times the
// line's reply time, ends as soon as the program is stopped.
void tst_CliTimeouts::stopEndsTheWaitForAQuietLineAtOnce() {
    QFETCH(QStringList, command);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    PseudoTerminal line;
    QTimer noise;
    connect(&noise, &QTimer::timeout, this, [&line] { line.Write(QByteArray(4, '\x55')); });
    const Stopped stopped = RunAndStop(QStringList{"-p", line.SlavePath(), "-t", "200", "--no-connect"} + command,
                                       "No reply to A5", SIGINT, input, [&noise] { noise.start(10); });
    QVERIFY2(stopped.tookMs >= 0, qPrintable(stopped.run.err));
    QCOMPARE(stopped.run.exitCode, exitCode);
    QVERIFY2(stopped.tookMs < AtOnceMs, qPrintable(QString::number(stopped.tookMs)));
    QVERIFY2(!stopped.run.err.contains("kept sending"), qPrintable(stopped.run.err));
}

// The line is full once the board has answered the greeting, and the next request cannot go out: the wait for it to
// drain, up to its wire time and 2 s, ends as soon as the program is stopped.
void tst_CliTimeouts::stopEndsTheWaitForARequestToGoOutAtOnce() {
    PseudoTerminal line;
    const Stopped stopped = RunAndStop({"-p", line.SlavePath(), "-t", "30000", "read", "--uid", Uid, "0", "4"},
                                       "A0 connect, payload", SIGINT, {}, [&line] {
                                           FillLine(line.SlavePath());
                                           line.Write(QByteArray::fromHex("021003A000A303")); // A0, status 00
                                       });
    QVERIFY2(stopped.tookMs >= 0, qPrintable(stopped.run.err));
    QCOMPARE(stopped.run.exitCode, 130);
    QVERIFY2(stopped.run.err.contains("TX 02 0C A5"), qPrintable(stopped.run.err));
    QVERIFY2(stopped.tookMs < AtOnceMs, qPrintable(QString::number(stopped.tookMs)));
}

QTEST_GUILESS_MAIN(tst_CliTimeouts)
#include "tst_CliTimeouts.moc"
