// quorvan-cli under faults of the line and of its inputs, against quorvan-board on a pseudo-terminal: late
// replies never printed as the answer to another request, a board that reads fewer blocks at once, endless or
// oversized inputs refused at once, the port left free while a file is awaited, and a dump or a batch stopped by
// Ctrl+C.
#include "CliSupport.h"
#include "PtyBoard.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {
const QString Uid = QStringLiteral("78563412000104E0");
// 64 blocks, whose NDEF message and its terminator end in block 10.
const QString TagWithMessage = QStringLiteral(QUORVAN_NDEF_DATA "/tag-ndef.json");

// What the virtual board's tag holds at start: block n is the byte n four times.
QString FreshBlock(int block) {
    return QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper().repeated(4);
}

// The tag reads (A5) a trace shows, each as its first block and count: "0+62".
QStringList TagReadRuns(const QString &trace) {
    static const QRegularExpression request(
        QStringLiteral(" TX .*\\| A5 .*payload (?:[0-9A-F]{2} ){8}([0-9A-F]{2}) ([0-9A-F]{2})"));
    QStringList runs;
    for (const QRegularExpressionMatch &read : request.globalMatch(trace))
        runs << QStringLiteral("%1+%2")
                    .arg(read.captured(1).toInt(nullptr, 16))
                    .arg(read.captured(2).toInt(nullptr, 16));
    return runs;
}

// Blocks first .. end - 1, each read alone.
QStringList OneByOne(int first, int end) {
    QStringList runs;
    for (int block = first; block < end; ++block)
        runs << QStringLiteral("%1+1").arg(block);
    return runs;
}
} // namespace

class tst_CliFaults : public QObject {
    Q_OBJECT

private slots:
    void lateRepliesAreNeverPrintedAsAnother_data();
    void lateRepliesAreNeverPrintedAsAnother();
    void readsHalveTheirRunsForABoardThatReadsFewer_data();
    void readsHalveTheirRunsForABoardThatReadsFewer();
    void endlessInputsAreRefusedAtOnce_data();
    void endlessInputsAreRefusedAtOnce();
    void portStaysFreeWhileAFileIsAwaited();
    void interruptedDumpLeavesNoFile();
    void interruptedBatchNamesItsLine();

private:
    QStringList OnBoard(const QStringList &arguments) const {
        return QStringList{QStringLiteral("--port"), board.path()} + arguments;
    }
    QString InFolder(const QString &name) const { return folder.filePath(name); }

    PtyBoard board;
    QTemporaryDir folder;
};

void tst_CliFaults::lateRepliesAreNeverPrintedAsAnother_data() {
    QTest::addColumn<QStringList>("boardOptions");
    QTest::addColumn<QStringList>("globalOptions");
    QTest::addColumn<QByteArray>("script");
    const QByteArray twoReads = "read --uid " + Uid.toLatin1() + " 0\nread --uid " + Uid.toLatin1() + " 5\n";
    QTest::newRow("replies later than the time-out")
        << QStringList{"--delay", "600"} << QStringList{"-t", "500", "--no-connect"} << twoReads;
    QTest::newRow("replies just within it")
        << QStringList{"--delay", "600"} << QStringList{"-t", "700", "--no-connect"} << twoReads;
    QTest::newRow("a long reply trickling in byte by byte")
        << QStringList{"--split", "1"} << QStringList{} << QByteArray("read 0 30\nread 46\nread 47\nread 48\n");
}

// A protocol that numbers no request cannot tell a late reply from the answer to the next request by its
// bytes alone: whatever the CLI prints must be what the board holds at the block it names.
void tst_CliFaults::lateRepliesAreNeverPrintedAsAnother() {
    QFETCH(QStringList, boardOptions);
    QFETCH(QStringList, globalOptions);
    QFETCH(QByteArray, script);
    QVERIFY2(board.start(boardOptions), qPrintable(board.errorString()));
    // Run twice: a reply left over from the first run must not answer the second run's first request.
    for (int run = 0; run < 2; ++run) {
        const CliRun batch = RunCli(OnBoard(globalOptions + QStringList{"batch", "--keep-going"}), script);
        static const QRegularExpression blockLine(QStringLiteral("^(\\d+) ([0-9A-F]{8})$"));
        for (const QString &line : batch.out.split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = blockLine.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QCOMPARE(match.captured(2), FreshBlock(match.captured(1).toInt()));
        }
        QVERIFY2(batch.exitCode == 0 || batch.exitCode == 4, qPrintable(batch.err));
    }
    board.stop();
}

void tst_CliFaults::readsHalveTheirRunsForABoardThatReadsFewer_data() {
    QTest::addColumn<QStringList>("boardOptions");
    QTest::addColumn<QStringList>("runs");
    // One batch, one connection: dump (64 blocks), read 0 20, ndef read (2 blocks for the container, then the
    // message's up to block 10).
    QTest::newRow("a board with room for a full reply")
        << QStringList{} << QStringList{"0+62", "62+2", "0+20", "0+2", "2+9"};
    // 62, 31 and 15 refused, then 7 at a time for the rest of the connection.
    QTest::newRow("8 at once") << QStringList{"--read-limit", "8"}
                               << QStringList{"0+62", "0+31", "0+15", "0+7",  "7+7",  "14+7", "21+7",
                                              "28+7", "35+7", "42+7", "49+7", "56+7", "63+1", "0+7",
                                              "7+7",  "14+6", "0+2",  "2+7",  "9+2"};
    QTest::newRow("1 at once") << QStringList{"--read-limit", "1"}
                               << QStringList{"0+62", "0+31", "0+15", "0+7", "0+3"} + OneByOne(0, 64) +
                                      OneByOne(0, 20) + OneByOne(0, 11);
}

// Each read gives what a board with room for a full reply gives, in runs the board answers.
void tst_CliFaults::readsHalveTheirRunsForABoardThatReadsFewer() {
    QFETCH(QStringList, boardOptions);
    QFETCH(QStringList, runs);
    const QTemporaryDir dumps; // of this row alone
    const auto readAll = [&dumps](PtyBoard &on, const QStringList &options) -> std::pair<CliRun, QByteArray> {
        if (!on.start(options + QStringList{"--tag", TagWithMessage}))
            return {};
        const QString path = dumps.filePath(QStringLiteral("read.json"));
        QFile::remove(path);
        CliRun batch =
            RunCli({"--port", on.path(), "--trace", "batch"}, "dump -o " + path.toUtf8() + "\nread 0 20\nndef read\n");
        batch.out.replace(path, QStringLiteral("FILE"));
        QFile dump(path);
        return {batch, dump.open(QIODevice::ReadOnly) ? dump.readAll() : QByteArray()};
    };
    PtyBoard full;
    const auto [expected, expectedDump] = readAll(full, {});
    QCOMPARE(expected.exitCode, 0);
    const auto [run, dump] = readAll(board, boardOptions);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, expected.out);
    QCOMPARE(dump, expectedDump);
    QCOMPARE(TagReadRuns(run.err), runs);
    board.stop();
}

void tst_CliFaults::endlessInputsAreRefusedAtOnce_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("restore /dev/zero") << QStringList{"restore", "/dev/zero"} << QByteArray()
                                       << "/dev/zero is larger than 65536 bytes";
    QTest::newRow("batch /dev/zero") << QStringList{"batch", "/dev/zero"} << QByteArray()
                                     << "Line 1 of /dev/zero is longer than 4096 bytes";
    QTest::newRow("a batch line longer than any command")
        << QStringList{"batch"} << QByteArray("serial\n" + QByteArray(5000, 'x') + "\n") << "Line 2 of -";
}

void tst_CliFaults::endlessInputsAreRefusedAtOnce() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    QElapsedTimer took;
    took.start();
    const CliRun run = RunCli(OnBoard(arguments), input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(took.elapsed() < 10000, "refused only after a long read");
    board.stop();
}

// A restore whose file is a named pipe nobody writes to yet must not hold the port meanwhile.
void tst_CliFaults::portStaysFreeWhileAFileIsAwaited() {
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    const QString pipe = InFolder(QStringLiteral("dump.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess restore;
    StartCli(restore, OnBoard({QStringLiteral("restore"), pipe}));
    QTest::qWait(300);
    QCOMPARE(restore.state(), QProcess::Running);

    const CliRun other = RunCli(OnBoard({QStringLiteral("serial")}));
    QCOMPARE(other.err, QString());
    QCOMPARE(other.out, Uid + u'\n');

    QFile writer(pipe);
    QVERIFY(writer.open(QIODevice::WriteOnly));
    writer.write("not a dump");
    writer.close();
    const CliRun refused = Finished(restore);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("not usable")), qPrintable(refused.err));
    board.stop();
}

void tst_CliFaults::interruptedDumpLeavesNoFile() {
    QVERIFY2(board.start({QStringLiteral("--delay"), QStringLiteral("100")}), qPrintable(board.errorString()));
    const QString path = InFolder(QStringLiteral("interrupted.json"));
    QProcess dump;
    StartCli(dump, OnBoard({QStringLiteral("--trace"), QStringLiteral("dump"), QStringLiteral("-o"), path}));
    dump.setReadChannel(QProcess::StandardError);
    QVERIFY(dump.waitForReadyRead(5000)); // the first frame went out
    QTest::qWait(100);
    ::kill(static_cast<pid_t>(dump.processId()), SIGINT);
    const CliRun run = Finished(dump);
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.err.contains(QStringLiteral("Interrupted (Ctrl+C)")), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    board.stop();
}

void tst_CliFaults::interruptedBatchNamesItsLine() {
    QVERIFY2(board.start({QStringLiteral("--delay"), QStringLiteral("30")}), qPrintable(board.errorString()));
    QByteArray script;
    for (int block = 0; block < 64; ++block)
        script += "read " + QByteArray::number(block) + '\n';
    QProcess batch;
    StartCli(batch, OnBoard({QStringLiteral("--json"), QStringLiteral("batch")}));
    batch.write(script);
    batch.closeWriteChannel();
    QVERIFY(batch.waitForReadyRead(5000)); // a line or more is done
    ::kill(static_cast<pid_t>(batch.processId()), SIGTERM);
    const CliRun run = Finished(batch);
    QCOMPARE(run.exitCode, 143);

    // Each finished line's result, then the line it stopped at, one JSON object each: line i is read i - 1's.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 2, qPrintable(run.out));
    for (int block = 0; block < lines.size() - 1; ++block) {
        const QJsonObject read = QJsonDocument::fromJson(lines.at(block).toUtf8()).object();
        QCOMPARE(read.value(QStringLiteral("ok")).toBool(), true);
        QCOMPARE(read.value(QStringLiteral("blocks")).toArray(),
                 QJsonArray({QJsonObject{{"block", block}, {"data", FreshBlock(block)}}}));
    }
    const QJsonObject stop = QJsonDocument::fromJson(lines.last().toUtf8()).object();
    QCOMPARE(stop.value(QStringLiteral("exit")).toInt(), 143);
    QCOMPARE(stop.value(QStringLiteral("line")).toInt(), lines.size());
    QVERIFY(stop.value(QStringLiteral("error")).toString().contains(QStringLiteral("line %1:").arg(lines.size())));
    board.stop();
}

QTEST_GUILESS_MAIN(tst_CliFaults)
#include "tst_CliFaults.moc"
