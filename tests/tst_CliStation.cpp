// quorvan-cli watch and program, the programming station, against quorvan-board with a field the test changes
// through the board's control lines, and watch against a board played by the test whose replies are known.
#include "CliSupport.h"
#include "ControlledBoard.h"
#include "PseudoTerminal.h"
#include "PtyBoard.h"
#include "Ser2netServer.h"
#include "TraceLines.h"

#include "BuildSettings.h"
#include "board/VirtualBoard.h"
#include "protocol/CommandCodes.h"
#include "protocol/LineSpeeds.h"
#include "protocol/ReplyEncoder.h"
#include "protocol/RequestAssembler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <csignal>
#include <memory>

namespace {
constexpr int WaitMs = 15000;
const QString First = QStringLiteral("E004010000000001");
const QString Second = QStringLiteral("E004010000000002");
const QString Third = QStringLiteral("E004010000000003");
const QString Header = QStringLiteral("time,identifier,serial,result,verified,reason,reader,mayBeWritten,message");

QByteArray AsByteArray(const std::vector<std::uint8_t> &bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// A quorvan-cli that runs on; the test reads its lines as they come.
class RunningCli {
public:
    explicit RunningCli(const QStringList &arguments) { StartCli(process, arguments); }

    // Waits for the next line of standard output; empty when none came.
    QString NextLine() {
        const QDeadlineTimer deadline(WaitMs);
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
        const QDeadlineTimer deadline(WaitMs);
        process.setReadChannel(QProcess::StandardError);
        while (!(trace += process.readAllStandardError()).contains("| A4 tag serial") && !deadline.hasExpired())
            process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        process.setReadChannel(QProcess::StandardOutput);
        return trace.contains("| A4 tag serial");
    }

private:
    QProcess process;
};

// A block of the card template: its number in every byte.
QString CardBlockOf(int block) {
    return QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper().repeated(16);
}

// The block as the board's control-made tags hold it at first, and the serial numbers' blocks after a run.
QString FreshBlock(int block) {
    return QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper().repeated(4);
}
} // namespace

class tst_CliStation : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(folder.isValid()); }
    void watchPrintsArrivalsAndDepartures();
    void damagedPollIsNeverADeparture();
    void programGivesEachTagItsSerialAndGoesOnFromItsLog();
    void programWritesACardTemplateToEachCard();
    void cardSwappedMidWriteFailsThatCard_data();
    void cardSwappedMidWriteFailsThatCard();
    void cardSwappedMidDumpWritesNoDump();
    void cardChangedAtTheLastCheckVerifiesNoneOfTheLastSector_data();
    void cardChangedAtTheLastCheckVerifiesNoneOfTheLastSector();
    void programWritesEachBlockThenReadsThemBackInRuns_data();
    void programWritesEachBlockThenReadsThemBackInRuns();
    void tagFailuresAreTheTagsNotTheRuns_data();
    void tagFailuresAreTheTagsNotTheRuns();
    void badStationInputIsRefusedBeforeThePortOpens_data();
    void badStationInputIsRefusedBeforeThePortOpens();
    void oneLogServesOneRunAtATime_data();
    void oneLogServesOneRunAtATime();
    void unfinishedLastRecordIsCutOff();
    void fullDiskIsNamedAndTheCutRecordRemoved();
    void programEndsWhenItsSerialNumbersAreUsedUp();
    void summaryBeforeAnErrorIsAResult();
    void readersShareOneSerialCounterAndOneLog();
    void serialNumberThatMayBeOnATagIsThatTagsAlone_data();
    void serialNumberThatMayBeOnATagIsThatTagsAlone();
    void stopWhileAWriteIsAnsweredLeavesItsBlockMayBeWritten();
    void lostReaderIsNamedAndTheOthersGoOn();
    void fullDiskTellsOfEveryReadersTag();
    void watchNamesTheReaderOfEachEvent();
    void traceNamesTheReaderOfEachFrame();
    void severalPortsAreForTheStationAlone_data();
    void severalPortsAreForTheStationAlone();

private:
    QString InFolder(const QString &name) const { return folder.filePath(name); }
    // The lines of the log, without their ends.
    static QStringList LogLines(const QString &path);
    // A template: the board's fresh tag with block 1 changed, so that a programmed tag shows it.
    QString WriteTemplate(ControlledBoard &board, const QString &name);
    // A dump of a card whose every data block but block 0 holds its own number in each byte.
    QString WriteCardTemplate(ControlledBoard &board, const QString &name);
    static QJsonArray BlocksWrittenBeforeTheLastAnswerOf(const QString &trace, const QString &serial);

    QTemporaryDir folder;
};

QString tst_CliStation::WriteTemplate(ControlledBoard &board, const QString &name) {
    board.Put(QStringLiteral("E0040100000000FF"));
    const QString path = InFolder(name);
    const CliRun dump = RunCli({"--port", board.Path(), "dump", "--force", "-o", path});
    board.Remove();
    QFile file(path);
    if (dump.exitCode != 0 || !file.open(QIODevice::ReadWrite))
        return {};
    QByteArray content = file.readAll().replace(FreshBlock(1).toLatin1(), "CAFEBABE");
    file.resize(0);
    file.write(content);
    return path;
}

void tst_CliStation::watchPrintsArrivalsAndDepartures() {
    ControlledBoard board;
    RunningCli watch({"--port", board.Path(), "--json", "watch", "--interval", "20"});
    board.Put(First);
    QCOMPARE(watch.NextLine().contains("\"event\":\"arrived\""), true);
    board.Put(Second); // one tag replaced by another at once
    QVERIFY(watch.NextLine().contains("\"event\":\"left\",\"time\""));
    const QString arrived = watch.NextLine();
    QVERIFY2(arrived.contains("\"arrived\"") && arrived.contains(Second), qPrintable(arrived));
    board.Remove();
    QVERIFY(watch.NextLine().contains(Second));

    watch.Signal(SIGINT);
    const CliRun run = watch.End();
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.out.contains("\"arrivals\":2"), qPrintable(run.out));
}

// The board is played here: the tag is in the field, then a reply is damaged, then the tag is there again, and
// then the field is empty. Only one arrival and one departure happened.
void tst_CliStation::damagedPollIsNeverADeparture() {
    PseudoTerminal line;
    RunningCli watch({"--port", line.SlavePath(), "watch", "--interval", "10"});
    VirtualBoard board;
    RequestAssembler requests;
    const QStringList polls{"tag", "damaged", "tag", "tag", "empty"};
    qsizetype poll = 0;
    bool stopped = false;
    QStringList lines;
    const QDeadlineTimer deadline(WaitMs);
    // Answers until the watch has ended, since one that goes unanswered ends it with an error.
    while (watch.Process().state() == QProcess::Running && !deadline.hasExpired()) {
        const QByteArray chunk = line.Read(1, 10);
        for (const Request &request : requests.Feed(std::span(reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                                                              static_cast<std::size_t>(chunk.size())))) {
            BoardAnswer answer = board.Handle(request);
            const QString play = request.cmd == Cmd::ReadSerial15693 ? polls.value(poll++, "empty") : "tag";
            if (play == QLatin1String("empty"))
                answer = {0x0A, {}};
            const ReplyChecksum checksum =
                play == QLatin1String("damaged") ? ReplyChecksum::Spoiled : ReplyChecksum::Correct;
            line.Write(AsByteArray(BuildReply(request.cmd, answer.status, answer.payload, checksum)));
        }
        if (watch.Process().canReadLine())
            lines << watch.NextLine();
        if (poll > polls.size() + 2 && !stopped) {
            watch.Signal(SIGTERM); // once: a second one would end it at once
            stopped = true;
        }
        watch.Process().waitForFinished(0);
    }
    const CliRun run = watch.End();
    QCOMPARE(run.exitCode, 143);
    const QRegularExpression event(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[\\d:.]+ (arrived|left) 78563412000104E0$"));
    lines += run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(event.match(lines[0]).hasMatch() && lines[0].contains("arrived"), qPrintable(lines[0]));
    QVERIFY2(event.match(lines[1]).hasMatch() && lines[1].contains("left"), qPrintable(lines[1]));
}

void tst_CliStation::programGivesEachTagItsSerialAndGoesOnFromItsLog() {
    ControlledBoard board;
    const QString templatePath = WriteTemplate(board, "template.json");
    QVERIFY(!templatePath.isEmpty());
    const QString log = InFolder("station.csv");
    const QStringList program{"--port",         board.Path(), "program",         templatePath, "--serial-block", "5",
                              "--serial-start", "1000",       "--serial-format", "dec",        "--log",          log};

    RunningCli first(program + QStringList{"--interval", "20"});
    board.Put(First);
    QCOMPARE(first.NextLine(), "OK 00001000 " + First);
    board.Remove();
    board.Put(Second);
    QCOMPARE(first.NextLine(), "OK 00001001 " + Second);
    board.Remove();
    first.Signal(SIGINT);
    CliRun run = first.End();
    QCOMPARE(run.exitCode, 130);
    QCOMPARE(run.out, QStringLiteral("Interrupted (Ctrl+C): 2 programmed, 0 failed, 0 skipped\n"));

    // Started again on the same log: a tag done is skipped, the next serial number follows the last one logged.
    RunningCli second(program + QStringList{"--count", "1", "--interval", "20"});
    board.Put(Second);
    QCOMPARE(second.NextLine(), "SKIP " + Second + " (programmed already, as " + log + " says; take it away)");
    board.Remove();
    board.Put(Third);
    QCOMPARE(second.NextLine(), "OK 00001002 " + Third);
    run = second.End();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("1 programmed, 0 failed, 1 skipped\n"));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList records = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[0], Header);
    const QStringList expected{First + ",00001000,OK,0-63,,", Second + ",00001001,OK,0-63,,",
                               Third + ",00001002,OK,0-63,,"};
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(records[i + 1].endsWith(u',' + expected[i] + board.Path() + ",none,"), qPrintable(records[i + 1]));

    // The tag holds the template, with its serial number in block 5.
    const CliRun read = RunCli({"--port", board.Path(), "read", "0", "6"});
    QCOMPARE(read.out, "0 " + FreshBlock(0) + "\n1 CAFEBABE\n2 " + FreshBlock(2) + "\n3 " + FreshBlock(3) + "\n4 " +
                           FreshBlock(4) + "\n5 00001002\n");
}

// A card dump as the template: its data blocks go to each card with the key given, the serial number into the last
// four bytes of its block; block 0 and the trailers stay as they are.
void tst_CliStation::programWritesACardTemplateToEachCard() {
    ControlledBoard board;
    const QString key = QString::fromLatin1(BuildSettings::DefaultKey);
    const QString templatePath = InFolder("card-template.json");
    QCOMPARE(board.Control("card 0A0B0C0D"), "ok card 0A0B0C0D in the field");
    const QStringList onBoard{"--port", board.Path()};
    QCOMPARE(RunCli(onBoard + QStringList{"card-write", "--key", key, "1", "0", "00112233445566778899AABBCCDDEEFF"})
                 .exitCode,
             0);
    QCOMPARE(RunCli(onBoard + QStringList{"card-dump", "--key", key, "--force", "-o", templatePath}).exitCode, 0);
    QCOMPARE(board.Control("remove card"), "ok card removed");

    RunningCli program(onBoard + QStringList{"program", templatePath, "--key", key, "--serial-block", "5",
                                             "--serial-start", "7", "--count", "1", "--interval", "20"});
    QCOMPARE(board.Control("card 11111111"), "ok card 11111111 in the field");
    QCOMPARE(program.NextLine(), "OK 00000007 11111111");
    const CliRun run = program.End();
    QCOMPARE(run.exitCode, 0);

    const auto block = [&](const char *sector, const char *number) {
        return RunCli(onBoard + QStringList{"card-read", "--key", key, sector, number}).out.trimmed();
    };
    QCOMPARE(block("1", "0"), "00112233445566778899AABBCCDDEEFF");
    QCOMPARE(block("1", "1"), "00000000000000000000000000000007");
    QVERIFY(block("0", "0").startsWith("11111111")); // the maker's block keeps the card's own serial number
}

QString tst_CliStation::WriteCardTemplate(ControlledBoard &board, const QString &name) {
    const QString key = QString::fromLatin1(BuildSettings::DefaultKey);
    board.Control("card 0A0B0C0D");
    QByteArray writes;
    for (int block = 1; block < 64; ++block)
        if (block % 4 != 3)
            writes += QStringLiteral("card-write --key %1 %2 %3 %4\n")
                          .arg(key)
                          .arg(block / 4)
                          .arg(block % 4)
                          .arg(CardBlockOf(block))
                          .toLatin1();
    const QString path = InFolder(name);
    const bool made = RunCli({"--port", board.Path(), "batch"}, writes).exitCode == 0 &&
                      RunCli({"--port", board.Path(), "card-dump", "--key", key, "--force", "-o", path}).exitCode == 0;
    board.Control("remove card");
    return made ? path : QString();
}

void tst_CliStation::cardSwappedMidWriteFailsThatCard_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("program") << "program";
    QTest::newRow("card-restore") << "card-restore";
}

// A card swapped for another while it is written: only blocks read back before the swap was seen count as verified
// on it, the card fails, and the report names both cards. Every block claimed verified holds what was written.
void tst_CliStation::cardSwappedMidWriteFailsThatCard() {
    QFETCH(QString, command);
    const QString key = QString::fromLatin1(BuildSettings::DefaultKey);
    const QString was = QStringLiteral("AAAAAAAA");
    const QString now = QStringLiteral("BBBBBBBB");
    ControlledBoard board({"--delay", "60"});
    const QString templatePath = WriteCardTemplate(board, "swap-template.json");
    QVERIFY(!templatePath.isEmpty());
    const QString log = InFolder("swap.csv");
    QFile::remove(log);
    QCOMPARE(board.Control("card " + was), "ok card " + was + " in the field");

    const QStringList onBoard{"--port", board.Path()};
    RunningCli run(
        command == QLatin1String("program")
            ? onBoard + QStringList{"--trace", "--json", "program", templatePath, "--key", key, "--count", "1", "--log",
                                    log, "--serial-block", "1", "--serial-start", "100", "--interval", "20"}
            : onBoard + QStringList{"--trace", "--json", "card-restore", "--force", "--key", key, templatePath});
    // The swap comes after the twentieth block written, whatever the machine's speed.
    QByteArray trace;
    const QDeadlineTimer deadline(WaitMs);
    run.Process().setReadChannel(QProcess::StandardError);
    while (trace.count("| A3 ") < 40 && !deadline.hasExpired() &&
           run.Process().waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        trace += run.Process().readAllStandardError();
    run.Process().setReadChannel(QProcess::StandardOutput);
    QCOMPARE(board.Control("card " + now), "ok card " + now + " in the field");

    QJsonObject report;
    CliRun ended;
    if (command == QLatin1String("program")) {
        report = QJsonDocument::fromJson(run.NextLine().toUtf8()).object();
        QCOMPARE(report.value("card").toString(), was);
        QCOMPARE(report.value("result").toString(), "failed");
        // The serial number's block was written to the card swapped out: the card now in the field gets the next.
        QCOMPARE(report.value("serial").toString(), "00000064");
        const QJsonObject next = QJsonDocument::fromJson(run.NextLine().toUtf8()).object();
        QCOMPARE(next.value("card").toString(), now);
        QCOMPARE(next.value("result").toString(), "ok");
        QCOMPARE(next.value("serial").toString(), "00000065");
        ended = run.End();
        QCOMPARE(ended.exitCode, 1);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString record = QString::fromUtf8(file.readAll()).split(u'\n').value(1);
        QVERIFY2(record.contains(u',' + was + ",00000064,FAIL,") && record.contains(now), qPrintable(record));
    } else {
        ended = run.End();
        QCOMPARE(ended.exitCode, 1);
        report = QJsonDocument::fromJson(ended.out.toUtf8()).object();
        QCOMPARE(report.value("ok").toBool(true), false);
    }
    QVERIFY2(report.value("error").toString().contains(now), qPrintable(report.value("error").toString()));
    QCOMPARE(report.value("cardChanged").toObject().value("to").toString(), now);
    // Verified on the card swapped out: every block written before it last answered with its serial number.
    const QJsonArray verified = report.value("verified").toArray();
    QCOMPARE(verified, BlocksWrittenBeforeTheLastAnswerOf(QString::fromUtf8(trace) + ended.err, was));
    QVERIFY(!verified.isEmpty());

    // What the card that was swapped out holds of every block claimed verified on it.
    board.Control("card " + was);
    const QString dumpPath = InFolder("swapped-out.json");
    QCOMPARE(RunCli(onBoard + QStringList{"card-dump", "--key", key, "--force", "-o", dumpPath}).exitCode, 0);
    QFile dumpFile(dumpPath);
    QVERIFY(dumpFile.open(QIODevice::ReadOnly));
    const QJsonArray held = QJsonDocument::fromJson(dumpFile.readAll()).object().value("blocks").toArray();
    for (const QJsonValue block : verified) {
        QString written = CardBlockOf(block.toInt());
        if (command == QLatin1String("program") && block.toInt() == 1)
            written.replace(24, 8, QStringLiteral("00000064")); // the serial number
        QCOMPARE(held[block.toInt()].toString(), written);
    }
}

// From a trace of card writes, the blocks written (A3) before the last time the card `serial` answered A1.
QJsonArray tst_CliStation::BlocksWrittenBeforeTheLastAnswerOf(const QString &trace, const QString &serial) {
    static const QRegularExpression write(QStringLiteral("^A3 card write, payload ([0-9A-F]{2}) "));
    const QString answered =
        "A1 card serial, status 00, payload " + QByteArray::fromHex(serial.toLatin1()).toHex(' ').toUpper();
    QStringList frames;
    for (const QString &line : trace.split(u'\n'))
        if (line.contains(QLatin1String(" | ")))
            frames << line;
    QJsonArray before;
    QJsonArray since;
    for (const TraceLine &line : ParseTrace(frames.join(u'\n'))) {
        if (const QRegularExpressionMatch match = write.match(line.meaning); match.hasMatch() && line.direction == "TX")
            since.append(match.captured(1).toInt(nullptr, 16));
        if (line.direction == "RX" && line.meaning == answered) {
            for (const QJsonValue block : std::as_const(since))
                before.append(block);
            since = {};
        }
    }
    return before;
}

// A card swapped for another while it is dumped: the dump would hold blocks of both, so none is written.
void tst_CliStation::cardSwappedMidDumpWritesNoDump() {
    const QString key = QString::fromLatin1(BuildSettings::DefaultKey);
    ControlledBoard board({"--delay", "60"});
    QCOMPARE(board.Control("card AAAAAAAA"), "ok card AAAAAAAA in the field");
    const QString dumpPath = InFolder("mixed.json");
    QFile::remove(dumpPath);
    RunningCli run({"--port", board.Path(), "--trace", "--json", "card-dump", "--key", key, "-o", dumpPath});
    // The swap comes after the tenth block read, in the card's third sector.
    QByteArray trace;
    const QDeadlineTimer deadline(WaitMs);
    run.Process().setReadChannel(QProcess::StandardError);
    while (trace.count("| A2 ") < 20 && !deadline.hasExpired() &&
           run.Process().waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        trace += run.Process().readAllStandardError();
    run.Process().setReadChannel(QProcess::StandardOutput);
    QCOMPARE(board.Control("card BBBBBBBB"), "ok card BBBBBBBB in the field");

    const CliRun dump = run.End();
    QCOMPARE(dump.exitCode, 1);
    const QJsonObject report = QJsonDocument::fromJson(dump.out.toUtf8()).object();
    QVERIFY2(report.value("error").toString().contains("No dump was written"), qPrintable(dump.out));
    QCOMPARE(report.value("cardChanged").toObject().value("from").toString(), "AAAAAAAA");
    QCOMPARE(report.value("cardChanged").toObject().value("to").toString(), "BBBBBBBB");
    QVERIFY(!QFile::exists(dumpPath));
}

void tst_CliStation::cardChangedAtTheLastCheckVerifiesNoneOfTheLastSector_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("detail");
    // The template writes 47 blocks, each read back, the last sector's 60, 61 and 62 last: the card is swapped
    // right after block 60 is read back, so that 61 and 62 go to the other card, which reads them back the same.
    // The serial number is read once before the first block (the station's poll, card-restore's check), before each
    // of the 15 sectors after the first and after the last block: the board hangs up where that 17th reply is due.
    const QString swap = QStringLiteral("after A2 45 card BBBBBBBB");
    const QString hangUp = QStringLiteral("fault hangup A1 17");
    for (const QString &command : {QStringLiteral("program"), QStringLiteral("card-restore")}) {
        QTest::addRow("%s, swapped within the last sector", qPrintable(command))
            << command << swap << 1 << "cardChanged";
        QTest::addRow("%s, the port lost at the last check", qPrintable(command))
            << command << hangUp << 3 << "unconfirmed";
    }
}

// The card last seen before the last sector's blocks were written is not seen after them: they count as verified
// on no card, and the report names them as written since the card was last seen. Only the serial number read after
// the last block can tell.
void tst_CliStation::cardChangedAtTheLastCheckVerifiesNoneOfTheLastSector() {
    QFETCH(QString, command);
    QFETCH(QString, change);
    QFETCH(int, exitCode);
    QFETCH(QString, detail);
    const QString key = QString::fromLatin1(BuildSettings::DefaultKey);
    ControlledBoard board;
    const QString templatePath = WriteCardTemplate(board, "last-check-template.json");
    QVERIFY(!templatePath.isEmpty());
    QCOMPARE(board.Control("card AAAAAAAA"), "ok card AAAAAAAA in the field");
    QVERIFY2(board.Control(change).startsWith("ok "), qPrintable(change));

    const QStringList onBoard{"--port", board.Path(), "--json"};
    RunningCli run(command == QLatin1String("program")
                       ? onBoard +
                             QStringList{"program", templatePath, "--key", key, "--count", "1", "--interval", "20"}
                       : onBoard + QStringList{"card-restore", "--force", "--key", key, templatePath});
    const QJsonObject report = QJsonDocument::fromJson(run.NextLine().toUtf8()).object();
    const CliRun ended = run.End();
    QCOMPARE(ended.exitCode, exitCode);
    if (command == QLatin1String("program"))
        QCOMPARE(report.value("result").toString(), "failed");

    QJsonArray verified;
    for (int block = 1; block < 60; ++block)
        if (block % 4 != 3)
            verified.append(block);
    QCOMPARE(report.value("verified").toArray(), verified);
    QCOMPARE(report.value(detail).toObject().value("blocks").toArray(), QJsonArray({60, 61, 62}));
    const QString error = report.value("error").toString();
    QVERIFY2(error.contains("blocks 60-62, written since card AAAAAAAA was last seen"), qPrintable(error));
}

void tst_CliStation::programWritesEachBlockThenReadsThemBackInRuns_data() {
    QTest::addColumn<QStringList>("boardOptions");
    QTest::addColumn<int>("reads");
    // 64 blocks: a run of 62, as many as one reply holds, and one of 2.
    QTest::newRow("runs") << QStringList{} << 2;
    // Runs of 62, 31, 15, 7 and 3 refused, then every block read alone: the length is kept for the connection.
    QTest::newRow("a board that reads one block at a time") << QStringList{"--read-limit", "1"} << 5 + 64;
}

void tst_CliStation::programWritesEachBlockThenReadsThemBackInRuns() {
    QFETCH(QStringList, boardOptions);
    QFETCH(int, reads);
    ControlledBoard templateBoard; // reads runs, for the template's dump
    const QString templatePath = WriteTemplate(templateBoard, "template.json");
    ControlledBoard board(boardOptions);
    RunningCli program({"--port", board.Path(), "--trace", "program", templatePath, "--serial-block", "7",
                        "--serial-start", "9", "--count", "1", "--interval", "20"});
    board.Put(First);
    QCOMPARE(program.NextLine(), "OK 00000009 " + First);
    const CliRun run = program.End();
    QCOMPARE(run.exitCode, 0);
    const auto sent = [&](const char *command) {
        return run.err.count(QRegularExpression(QStringLiteral(" TX [^|]*\\| %1").arg(QLatin1String(command))));
    };
    QCOMPARE(sent("A6 tag write"), 64);
    QCOMPARE(sent("A5 tag read"), reads);

    // What the tag holds, a block at a time: the template's blocks, and the serial number in block 7.
    const auto block = [&](const char *number) {
        return RunCli({"--port", board.Path(), "read", number}).out.trimmed();
    };
    QCOMPARE(block("1"), "1 CAFEBABE");
    QCOMPARE(block("7"), "7 00000009");
    QCOMPARE(block("63"), "63 " + FreshBlock(63));
}

void tst_CliStation::tagFailuresAreTheTagsNotTheRuns_data() {
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("summary");
    QTest::newRow("taken away mid-write") << "template.json"
                                          << "remove"
                                          << "status 0x0A; written: 0"
                                          << "1 programmed, 1 failed, 0 skipped";
    QTest::newRow("memory unlike the template's")
        << "short.bin"
        << ""
        << "the template 2 blocks of 4 bytes; nothing was written; written: none; may be written: none; verified: none"
        << "0 programmed, 1 failed, 0 skipped";
    QTest::newRow("Ctrl+C mid-write") << "template.json"
                                      << "SIGINT"
                                      << "Interrupted (Ctrl+C); written: "
                                      << "Interrupted (Ctrl+C): 0 programmed, 1 failed, 0 skipped";
}

// A tag that fails is logged and reported with the blocks verified, and the run goes on with the next tag unless
// it was stopped; its exit code says how it was stopped.
void tst_CliStation::tagFailuresAreTheTagsNotTheRuns() {
    QFETCH(QString, templateName);
    QFETCH(QString, stop);
    QFETCH(QString, failure);
    QFETCH(QString, summary);
    ControlledBoard board({"--delay", "15"}); // each write takes some 15 ms
    const QString log = InFolder(templateName + ".csv");
    QString templatePath = WriteTemplate(board, "template.json");
    if (templateName == QLatin1String("short.bin")) {
        templatePath = InFolder(templateName);
        QFile file(templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(8, 'x')) == 8);
    }
    RunningCli program({"--port", board.Path(), "--trace", "program", templatePath, "--log", log, "--interval", "20"});
    board.Put(First);
    // Stopped once the tag's first block went out, however busy the machine.
    QByteArray trace;
    const auto writing = [&] {
        QTRY_VERIFY_WITH_TIMEOUT((trace += program.Process().readAllStandardError()).contains("| A6 tag write"),
                                 WaitMs);
    };
    if (stop == QLatin1String("remove")) {
        writing();
        board.Remove();
    } else if (stop == QLatin1String("SIGINT")) {
        writing();
        program.Signal(SIGINT);
    }
    const QString failed = program.NextLine();
    QVERIFY2(failed.startsWith("FAIL " + First + " (") && failed.contains(failure),
             qPrintable(failed + program.Process().readAllStandardError()));
    // Stopped at once, before the read-back of the first run: the blocks acknowledged are 0 to some k - 1, and block k
    // may be written when its reply was awaited.
    if (stop == QLatin1String("SIGINT")) {
        const QRegularExpressionMatch lists =
            QRegularExpression(R"(written: (none|0|0-(\d+)); may be written: (none|\d+); verified: none\)$)")
                .match(failed);
        QVERIFY2(lists.hasMatch(), qPrintable(failed));
        const int acknowledged = lists.captured(1) == QLatin1String("none") ? 0 : lists.captured(2).toInt() + 1;
        QVERIFY2(lists.captured(3) == QLatin1String("none") || lists.captured(3).toInt() == acknowledged,
                 qPrintable(failed));
        QVERIFY2(acknowledged > 0 || lists.captured(3) == QLatin1String("0"), qPrintable(failed));
    }
    if (stop != QLatin1String("SIGINT")) {
        board.Remove();
        if (stop == QLatin1String("remove")) { // the next tag is programmed as if nothing happened
            board.Put(Second);
            QCOMPARE(program.NextLine(), "OK " + Second);
        }
        program.Signal(SIGTERM);
        summary.prepend("Stopped by a request to terminate: ");
    }
    const CliRun run = program.End();
    QCOMPARE(run.exitCode, stop == QLatin1String("SIGINT") ? 130 : 143);
    QCOMPARE(run.out, summary + u'\n');

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString record = QString::fromUtf8(file.readAll()).split(u'\n').value(1);
    QVERIFY2(record.contains(u',' + First + ",,FAIL,"), qPrintable(record));
}

void tst_CliStation::badStationInputIsRefusedBeforeThePortOpens_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("serial block beyond the template") << QStringList{"--serial-block", "64", "--serial-start", "1"}
                                                      << "--serial-block must be a whole number from 0 to 63";
    QTest::newRow("serial start without a block")
        << QStringList{"--serial-start", "1"} << "--serial-start needs --serial-block";
    QTest::newRow("serial block without a start")
        << QStringList{"--serial-block", "1"} << "--serial-block needs --serial-start, the first serial number";
    QTest::newRow("serial step of 0") << QStringList{"--serial-block", "1", "--serial-start", "1", "--serial-step", "0"}
                                      << "--serial-step must be at least 1";
    QTest::newRow("card key for a tag template")
        << QStringList{"--key", "FFFFFFFFFFFF"} << "is a tag dump: --key and --key-type are for a card template";
    QTest::newRow("decimal serial too large")
        << QStringList{"--serial-block", "1", "--serial-start", "100000000", "--serial-format", "dec"}
        << "from 0 to 99999999";
    QTest::newRow("a log that is no log") << QStringList{"--log", "TEMPLATE"} << "is not a programming log";
    QTest::newRow("log to standard output") << QStringList{"--log", "-"} << "--log takes a file, not standard output";
    QTest::newRow("a log that is a device")
        << QStringList{"--log", "/dev/null"} << "/dev/null is not a regular file: --log takes a file of its own";
    QTest::newRow("serial numbers too few for the count")
        << QStringList{"--serial-block", "1", "--serial-start", "4294967294", "--serial-step", "2", "--count", "2"}
        << "No serial number is left for 2 tags: from FFFFFFFE on, 2 apart, they go beyond FFFFFFFF, the largest "
           "--serial-format hex writes";
    QTest::newRow("a log that used the last serial number")
        << QStringList{"--serial-block", "1", "--serial-start", "1", "--log", "USED-UP"}
        << "No serial number is left for 1 tag: from 100000000 on";
    QTest::newRow("an older log under two names, which its rewriting would part")
        << QStringList{"--log", "TWO-NAMES"} << "used-up.csv has 2 names (hard links)";
    QTest::newRow("a log line too long") << QStringList{"--log", "LONG-LINE"}
                                         << "is longer than 4096 bytes: no record of a programming log is that long";
}

// The port named does not exist: a refusal must come before it is opened.
void tst_CliStation::badStationInputIsRefusedBeforeThePortOpens() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString templatePath = InFolder("fresh.bin");
    QFile file(templatePath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(256, '\0')) == 256);
    file.close();
    const QString header = QStringLiteral("time,identifier,serial,result,verified,reason\n");
    const QString usedUp = InFolder("used-up.csv");
    QFile usedUpLog(usedUp);
    QVERIFY(usedUpLog.open(QIODevice::WriteOnly));
    usedUpLog.write((header + "2026-12-15T14:52:11.422," + First + ",FFFFFFFF,OK,0-63,\n").toUtf8());
    usedUpLog.close();
    const QString secondName = InFolder("second-name.csv");
    QFile::remove(secondName);
    if (arguments.contains(QStringLiteral("TWO-NAMES")))
        QCOMPARE(::link(QFile::encodeName(usedUp).constData(), QFile::encodeName(secondName).constData()), 0);
    arguments.replaceInStrings(QStringLiteral("TWO-NAMES"), usedUp);
    const QString longLine = InFolder("long-line.csv");
    QFile longLineLog(longLine);
    QVERIFY(longLineLog.open(QIODevice::WriteOnly));
    longLineLog.write(
        (header + "2026-12-15T14:52:11.422," + First + ",,FAIL,none," + QString(5000, u'x') + '\n').toUtf8());
    longLineLog.close();
    arguments.replaceInStrings(QStringLiteral("TEMPLATE"), templatePath);
    arguments.replaceInStrings(QStringLiteral("USED-UP"), usedUp);
    arguments.replaceInStrings(QStringLiteral("LONG-LINE"), longLine);
    const CliRun run = RunCli(QStringList{"--port", "/nonexistent/port", "program", templatePath} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

QStringList tst_CliStation::LogLines(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n') : QStringList();
}

void tst_CliStation::oneLogServesOneRunAtATime_data() {
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<bool>("older");
    QTest::newRow("one name") << "held.csv"
                              << "held.csv" << false;
    QTest::newRow("a symbolic link") << "held.csv"
                                     << "link.csv" << false;
    QTest::newRow("a hard link") << "held.csv"
                                 << "hard.csv" << false;
    // The first run rewrites it with the new columns where the link points, and holds the new file.
    QTest::newRow("an older log taken through a symbolic link") << "link.csv"
                                                                << "held.csv" << true;
}

// A second run on a log that a run holds would give the same serial numbers again: it is refused at once, naming the
// run that holds the log, whatever name it is given by. Once that run has ended, the log is free.
void tst_CliStation::oneLogServesOneRunAtATime() {
    QFETCH(QString, firstName);
    QFETCH(QString, secondName);
    QFETCH(bool, older);
    ControlledBoard board;
    const QString templatePath = WriteTemplate(board, "template.json");
    const QString log = InFolder("held.csv");
    for (const char *name : {"held.csv", "link.csv", "hard.csv"})
        QFile::remove(InFolder(name));
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (older)
        file.write("time,identifier,serial,result,verified,reason,reader\n");
    file.close();
    QVERIFY(QFile::link(log, InFolder("link.csv")));
    if (secondName == QLatin1String("hard.csv")) // an older log under two names is refused
        QCOMPARE(::link(QFile::encodeName(log).constData(), QFile::encodeName(InFolder("hard.csv")).constData()), 0);
    const auto program = [&](const QString &name) {
        return QStringList{"--port",         board.Path(), "program", templatePath,   "--serial-block", "5",
                           "--serial-start", "500",        "--log",   InFolder(name), "--interval",     "20"};
    };
    RunningCli first(QStringList{"--trace"} + program(firstName));
    QVERIFY(first.Polls());
    board.Put(First);
    QCOMPARE(first.NextLine(), "OK 000001F4 " + First);

    const CliRun second = RunCli(program(secondName));
    QCOMPARE(second.exitCode, 2);
    QVERIFY2(second.err.contains(QStringLiteral("The log %1 is held by another run: quorvan-cli (process %2); one log "
                                                "serves one run at a time")
                                     .arg(InFolder(secondName))
                                     .arg(first.Process().processId())),
             qPrintable(second.err));

    first.Signal(SIGTERM);
    QCOMPARE(first.End().exitCode, 143);
    board.Remove();
    RunningCli third(program(secondName) + QStringList{"--count", "1"});
    board.Put(Second);
    QCOMPARE(third.NextLine(), "OK 000001F5 " + Second);
    QCOMPARE(third.End().exitCode, 0);
    const QStringList lines = LogLines(log);
    QCOMPARE(lines.size(), 4); // the header, the records and the end of the last line
    QCOMPARE(lines[0], Header);
    QVERIFY2(lines[1].contains(u',' + First + ",000001F4,OK,"), qPrintable(lines[1]));
    QVERIFY2(lines[2].contains(u',' + Second + ",000001F5,OK,"), qPrintable(lines[2]));
    QCOMPARE(LogLines(InFolder(secondName)), lines);
    QVERIFY(QFileInfo(InFolder("link.csv")).isSymLink());
    QVERIFY(!QFile::exists(log + ".lock"));
}

// A crash or a full disk may leave the last record unfinished: the next run cuts it off and says so, so that the
// log stays one record a line for every run after it. The log here was written before readers were logged: it gains
// the column, empty in its records.
void tst_CliStation::unfinishedLastRecordIsCutOff() {
    ControlledBoard board;
    const QString templatePath = WriteTemplate(board, "template.json");
    const QString log = InFolder("cut.csv");
    const QString header = QStringLiteral("time,identifier,serial,result,verified,reason");
    const QString whole = "2026-12-15T14:52:11.422," + Second + ",,FAIL,none,taken away";
    const QByteArray unfinished = "2026-12-15T14:52:13.428,E004010000";
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((header + '\n' + whole + '\n').toUtf8() + unfinished);
    file.close();

    for (const QString &uid : {First, Third}) { // the second run finds the log whole
        RunningCli program(
            {"--port", board.Path(), "program", templatePath, "--log", log, "--count", "1", "--interval", "20"});
        if (uid == First)
            QCOMPARE(program.NextLine(),
                     QStringLiteral("The log %1 ended in an unfinished record, as a crash or a full "
                                    "disk leaves one: its %2 bytes were cut off")
                         .arg(log)
                         .arg(unfinished.size()));
        board.Put(uid);
        QCOMPARE(program.NextLine(), "OK " + uid);
        QCOMPARE(program.End().exitCode, 0);
        board.Remove();
    }
    const QStringList lines = LogLines(log);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.mid(0, 2), QStringList({Header, whole + ",,,"}));
    QVERIFY2(lines[2].endsWith(u',' + First + ",,OK,0-63,," + board.Path() + ",none,"), qPrintable(lines[2]));
    QVERIFY2(lines[3].endsWith(u',' + Third + ",,OK,0-63,," + board.Path() + ",none,"), qPrintable(lines[3]));
}

// A small file system of its own, filled up, so that a record reaches the disk only in part.
void tst_CliStation::fullDiskIsNamedAndTheCutRecordRemoved() {
    const QString disk = InFolder("small-disk");
    QVERIFY(QDir().mkpath(disk));
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk});
    if (!mount.waitForFinished(WaitMs) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP(qPrintable("Mounting a small tmpfs is not allowed here, so no disk can be filled: " +
                         QString::fromLocal8Bit(mount.readAllStandardError()).trimmed()));
    const auto unmount = qScopeGuard([&disk] { QProcess::execute("umount", {disk}); });

    ControlledBoard board;
    const QString templatePath = WriteTemplate(board, "template.json");
    // The log ends 6 bytes short of a memory page: a record's first bytes fit in it, the rest needs another.
    const QString log = disk + "/station.csv";
    const QByteArray header = Header.toLatin1() + '\n';
    QByteArray record = "2026-12-15T14:52:11.422," + Second.toLatin1() + ",,FAIL,none,";
    record += QByteArray(4090 - header.size() - record.size() - 4, 'x') + ",,,\n"; // no reader
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(header + record) == 4090);
    file.close();
    const QStringList program{"--port",         board.Path(), "program", templatePath, "--serial-block", "5",
                              "--serial-start", "7",          "--log",   log,          "--count",        "1",
                              "--interval",     "20"};
    RunningCli full(QStringList{"--trace"} + program);
    QVERIFY(full.Polls()); // the run holds the log: now the disk fills up
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, '\0')) == 4096) {
    }
    filler.close();
    board.Put(First);
    const CliRun failed = full.End();
    QCOMPARE(failed.exitCode, 6);
    QVERIFY2(failed.err.contains("Cannot write the log " + log + ": No space left on device. Tag " + First +
                                 " was programmed with serial number 00000007 and verified, but is not in the log"),
             qPrintable(failed.err));
    QVERIFY(LogLines(log).size() == 3 && !LogLines(log).last().isEmpty()); // an unfinished record

    QVERIFY(QFile::remove(disk + "/filler"));
    board.Remove();
    RunningCli next(program);
    QVERIFY(next.NextLine().startsWith("The log " + log + " ended in an unfinished record"));
    board.Put(Third);
    QCOMPARE(next.NextLine(), "OK 00000007 " + Third);
    QCOMPARE(next.End().exitCode, 0);
    const QStringList lines = LogLines(log);
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[2].endsWith(u',' + Third + ",00000007,OK,0-63,," + board.Path() + ",none,"), qPrintable(lines[2]));
}

// Without --count the run goes on until the last serial number a block holds was written, and then ends: no tag
// after it is touched.
void tst_CliStation::programEndsWhenItsSerialNumbersAreUsedUp() {
    ControlledBoard board;
    const QString templatePath = WriteTemplate(board, "template.json");
    RunningCli program({"--port", board.Path(), "program", templatePath, "--serial-block", "5", "--serial-start",
                        "99999999", "--serial-format", "dec", "--interval", "20"});
    board.Put(First);
    QCOMPARE(program.NextLine(), "OK 99999999 " + First);
    QCOMPARE(program.NextLine(), QStringLiteral("The serial numbers are used up: 99999999 was the last one written"));
    const CliRun run = program.End();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("1 programmed, 0 failed, 0 skipped\n"));
}

// With --json every line of a run that ends in an error is an object a script reads as a command's result.
void tst_CliStation::summaryBeforeAnErrorIsAResult() {
    auto board = std::make_unique<ControlledBoard>();
    const QString templatePath = WriteTemplate(*board, "template.json");
    RunningCli program({"--json", "--port", board->Path(), "program", templatePath, "--interval", "20"});
    board->Put(First);
    QVERIFY(program.NextLine().contains("\"result\":\"ok\""));
    board.reset(); // the port goes away
    const CliRun run = program.End();
    QVERIFY2(run.exitCode == 3, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.out)));
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains("\"command\":\"program\"") && lines[0].contains("\"ok\":false") &&
                 lines[0].contains("\"succeeded\":1"),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("\"exit\":3"), qPrintable(lines[1]));
}

// Two readers, one of them behind ser2net when it is installed, share the template, the serial numbers and the log.
// A number is held by one tag at a time: the second reader's tag takes the next while the first one's is written,
// and the first tag, taken away before its number's block was sent, gives the number back to the tag after it, which is
// given out once.
void tst_CliStation::readersShareOneSerialCounterAndOneLog() {
    ControlledBoard slow({"--delay", "40"}); // each write takes some 40 ms: the tag takes seconds
    ControlledBoard far;
    const QString templatePath = WriteTemplate(far, "template.json");
    Ser2netServer server;
    const QString farPort = server.start(far.Path(), LineSpeeds::Default) ? server.socketAddress() : far.Path();
    if (farPort == far.Path())
        qWarning("Both readers are local: %s", qPrintable(server.errorString()));
    const QString log = InFolder("shared.csv");
    // The serial number goes into the last block: the first tag is taken away long before it is sent.
    RunningCli program({"--port", slow.Path(), "--port", farPort, "--trace", "program", templatePath, "--serial-block",
                        "63", "--serial-start", "100", "--serial-format", "dec", "--log", log, "--interval", "20"});

    slow.Put(First);
    QByteArray trace;
    QTRY_VERIFY_WITH_TIMEOUT((trace += program.Process().readAllStandardError()).contains("| A6 tag write"), WaitMs);
    far.Put(Second);
    QCOMPARE(program.NextLine(), farPort + ": OK 00000101 " + Second);
    slow.Remove();
    const QString failed = program.NextLine();
    QVERIFY2(failed.startsWith(slow.Path() + ": FAIL " + First + " (") &&
                 failed.endsWith("; may be written: none; verified: none)"),
             qPrintable(failed));
    // The number given back is given once more, and then the next one.
    const QString fourth = QStringLiteral("E004010000000004");
    for (const auto &[uid, serial] : {std::pair{Third, "00000100"}, std::pair{fourth, "00000102"}}) {
        far.Remove();
        far.Put(uid);
        QCOMPARE(program.NextLine(), farPort + ": OK " + serial + u' ' + uid);
    }

    program.Signal(SIGINT);
    const CliRun run = program.End();
    QCOMPARE(run.exitCode, 130);
    QCOMPARE(run.out, QStringLiteral("Interrupted (Ctrl+C): 3 programmed, 1 failed, 0 skipped\n"
                                     "  %1: 0 programmed, 1 failed, 0 skipped\n"
                                     "  %2: 3 programmed, 0 failed, 0 skipped\n")
                          .arg(slow.Path(), farPort));
    const QStringList lines = LogLines(log);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], Header);
    const QStringList expected{Second + ",00000101,OK,0-63,," + farPort, First + ",,FAIL,",
                               Third + ",00000100,OK,0-63,," + farPort, fourth + ",00000102,OK,0-63,," + farPort};
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(lines[i + 1].contains(u',' + expected[i]), qPrintable(lines[i + 1]));
    QVERIFY2(lines[2].endsWith(u',' + slow.Path() + ",none,"), qPrintable(lines[2]));
}

void tst_CliStation::serialNumberThatMayBeOnATagIsThatTagsAlone_data() {
    QTest::addColumn<bool>("cards");
    QTest::addColumn<QStringList>("faultOnA");
    QTest::addColumn<QString>("blocks");          // the end of the FAIL line
    QTest::addColumn<QString>("mayBeWrittenLog"); // the log's last column for it
    // Every write takes effect and its reply arrives damaged: the first, the serial number's block, may be written.
    QTest::newRow("a tag whose write replies are damaged")
        << false << QStringList{"--corrupt", "A6"} << "; written: none; may be written: 0; verified: none)"
        << "0";
    // The write of the first block, the serial number's, is acknowledged, and its read-back goes unanswered.
    QTest::newRow("a card whose read-backs go unanswered")
        << true << QStringList{"--silent", "A2"} << "; written: 1; may be written: none; verified: none)"
        << "none";
}

// A tag that failed after its serial number's block was sent may hold the number: no other tag gets it, in this run
// or one resumed on its log, and the tag itself gets it again when it comes back.
void tst_CliStation::serialNumberThatMayBeOnATagIsThatTagsAlone() {
    QFETCH(bool, cards);
    QFETCH(QStringList, faultOnA);
    QFETCH(QString, blocks);
    QFETCH(QString, mayBeWrittenLog);
    ControlledBoard a(faultOnA);
    ControlledBoard b;
    const QString templatePath = cards ? WriteCardTemplate(b, "used-template.json") : WriteTemplate(b, "template.json");
    QVERIFY(!templatePath.isEmpty());
    const QStringList ids = cards ? QStringList{"11111111", "22222222", "33333333"} : QStringList{First, Second, Third};
    const auto put = [cards](ControlledBoard &board, const QString &id) {
        QCOMPARE(board.Control((cards ? "card " : "tag ") + id),
                 "ok " + QString(cards ? "card " : "tag ") + id + " in the field");
    };
    const auto takeAway = [cards](ControlledBoard &board) {
        QVERIFY(board.Control(cards ? "remove card" : "remove tag").startsWith("ok "));
    };
    const QString log = InFolder("used.csv");
    QFile::remove(log);
    QStringList options{"program",        templatePath, "--serial-block", cards ? "1" : "0",
                        "--serial-start", "1000",       "--log",          log,
                        "--interval",     "20"};
    if (cards)
        options << "--key" << QString::fromLatin1(BuildSettings::DefaultKey);

    RunningCli both(QStringList{"--port", a.Path(), "--port", b.Path()} + options);
    put(a, ids[0]);
    const QString failed = both.NextLine();
    QVERIFY2(failed.startsWith(a.Path() + ": FAIL 000003E8 " + ids[0] + " (") && failed.endsWith(blocks),
             qPrintable(failed));
    put(b, ids[1]);
    QCOMPARE(both.NextLine(), b.Path() + ": OK 000003E9 " + ids[1]);
    both.Signal(SIGINT);
    QCOMPARE(both.End().exitCode, 130);
    takeAway(a);
    takeAway(b);

    // Resumed on the log: the tag that failed gets its own number again, a new one the next after all logged.
    RunningCli resumed(QStringList{"--port", b.Path()} + options + QStringList{"--count", "2"});
    put(b, ids[0]);
    QCOMPARE(resumed.NextLine(), "OK 000003E8 " + ids[0]);
    takeAway(b);
    put(b, ids[2]);
    QCOMPARE(resumed.NextLine(), "OK 000003EA " + ids[2]);
    QCOMPARE(resumed.End().exitCode, 0);

    const QStringList lines = LogLines(log);
    QCOMPARE(lines.size(), 6); // the header, the records and the end of the last line
    QVERIFY2(lines[1].contains(u',' + ids[0] + ",000003E8,FAIL,none,") &&
                 lines[1].endsWith(u',' + a.Path() + u',' + mayBeWrittenLog + u','),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].contains(u',' + ids[1] + ",000003E9,OK,"), qPrintable(lines[2]));
    QVERIFY2(lines[3].contains(u',' + ids[0] + ",000003E8,OK,"), qPrintable(lines[3]));
    QVERIFY2(lines[4].contains(u',' + ids[2] + ",000003EA,OK,"), qPrintable(lines[4]));
}

// Ctrl+C while the board has not answered the write of the serial number's block, with a time-out of 30 s: the run
// ends at once, and the block may be written, so the tag keeps its number.
void tst_CliStation::stopWhileAWriteIsAnsweredLeavesItsBlockMayBeWritten() {
    ControlledBoard board({"--silent", "A6"});
    const QString templatePath = WriteTemplate(board, "template.json");
    const QString log = InFolder("stopped.csv");
    RunningCli program({"--port", board.Path(), "-t", "30000", "--trace", "program", templatePath, "--serial-block",
                        "0", "--serial-start", "1000", "--log", log, "--interval", "20"});
    board.Put(First);
    QByteArray trace;
    QTRY_VERIFY_WITH_TIMEOUT((trace += program.Process().readAllStandardError()).contains("| A6 tag write"), WaitMs);
    QTest::qWait(300);
    QElapsedTimer took;
    took.start();
    program.Signal(SIGINT);
    QCOMPARE(program.NextLine(),
             "FAIL 000003E8 " + First + " (Interrupted (Ctrl+C); written: none; may be written: 0; verified: none)");
    const CliRun run = program.End();
    QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(run.exitCode, 130);
    QCOMPARE(run.out, QStringLiteral("Interrupted (Ctrl+C): 0 programmed, 1 failed, 0 skipped\n"));
    const QStringList lines = LogLines(log);
    QVERIFY2(lines.value(1).contains(u',' + First + ",000003E8,FAIL,none,") && lines.value(1).endsWith(",0,"),
             qPrintable(lines.value(1)));
}

// A reader whose port goes away is named, and the other goes on programming; the run's exit says one was lost.
void tst_CliStation::lostReaderIsNamedAndTheOthersGoOn() {
    ControlledBoard staying;
    auto leaving = std::make_unique<ControlledBoard>();
    const QString leavingPath = leaving->Path();
    const QString templatePath = WriteTemplate(staying, "template.json");
    RunningCli program({"--port", staying.Path(), "--port", leavingPath, "program", templatePath, "--interval", "20"});
    leaving->Put(First);
    QCOMPARE(program.NextLine(), leavingPath + ": OK " + First);
    leaving.reset();
    const QString lost = program.NextLine();
    QVERIFY2(lost.startsWith("Reader " + leavingPath + " failed: ") && lost.contains(leavingPath + " was lost"),
             qPrintable(lost));
    staying.Put(Second);
    QCOMPARE(program.NextLine(), staying.Path() + ": OK " + Second);

    program.Signal(SIGTERM);
    const CliRun run = program.End();
    QCOMPARE(run.exitCode, 3);
    const QStringList summary = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(summary.size(), 3);
    QCOMPARE(summary[0], "Stopped by a request to terminate: 2 programmed, 0 failed, 0 skipped");
    QCOMPARE(summary[1], "  " + staying.Path() + ": 1 programmed, 0 failed, 0 skipped");
    QVERIFY2(summary[2].startsWith("  " + leavingPath + ": 1 programmed, 0 failed, 0 skipped; failed: "),
             qPrintable(summary[2]));
}

// The disk fills up while both readers write a tag: the first record that cannot be written ends the run, and the
// other reader's tag, written to the end meanwhile, is told as well, with its serial number and that it is not logged.
void tst_CliStation::fullDiskTellsOfEveryReadersTag() {
    const QString disk = InFolder("small-disk");
    QVERIFY(QDir().mkpath(disk));
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk});
    if (!mount.waitForFinished(WaitMs) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("Mounting a small tmpfs is not allowed here, so no disk can be filled");
    const auto unmount = qScopeGuard([&disk] { QProcess::execute("umount", {disk}); });

    ControlledBoard one({"--delay", "20"}); // each tag takes over a second: both are written at once
    ControlledBoard other({"--delay", "20"});
    const QString templatePath = WriteTemplate(one, "template.json");
    // The log ends 6 bytes short of a memory page, which a full disk gives no other.
    const QString log = disk + "/station.csv";
    const QByteArray header = Header.toLatin1() + '\n';
    QByteArray record = "2026-12-15T14:52:11.422," + Third.toLatin1() + ",,FAIL,none,";
    record += QByteArray(4090 - header.size() - record.size() - 4, 'x') + ",,,\n";
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(header + record) == 4090);
    file.close();
    RunningCli program({"--trace", "--port", one.Path(), "--port", other.Path(), "program", templatePath,
                        "--serial-block", "5", "--serial-start", "7", "--log", log, "--interval", "20"});
    QVERIFY(program.Polls());
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, '\0')) == 4096) {
    }
    filler.close();
    one.Put(First);
    other.Put(Second);
    const CliRun run = program.End();
    QCOMPARE(run.exitCode, 6);
    const QString told = run.out + run.err;
    for (const QString &uid : {First, Second})
        QVERIFY2(QRegularExpression("Tag " + uid +
                                    " was programmed with serial number 0000000[78] and verified, but "
                                    "is not in the log")
                     .match(told)
                     .hasMatch(),
                 qPrintable(told));
}

void tst_CliStation::watchNamesTheReaderOfEachEvent() {
    ControlledBoard one;
    ControlledBoard other;
    RunningCli watch({"--json", "--port", one.Path(), "--port", other.Path(), "watch", "--interval", "20"});
    other.Put(First);
    QJsonObject event = QJsonDocument::fromJson(watch.NextLine().toUtf8()).object();
    QCOMPARE(event.value("reader").toString(), other.Path());
    QCOMPARE(event.value("uid").toString(), First);
    one.Put(Second);
    event = QJsonDocument::fromJson(watch.NextLine().toUtf8()).object();
    QCOMPARE(event.value("reader").toString(), one.Path());
    QCOMPARE(event.value("uid").toString(), Second);

    watch.Signal(SIGINT);
    const CliRun run = watch.End();
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.out.contains("\"arrivals\":2"), qPrintable(run.out));
}

// With several readers every trace line begins with its reader's port, and the frames under a port are the ones
// that went over it: each reader greets its own board and asks, and only the reader with the tag hears of it.
void tst_CliStation::traceNamesTheReaderOfEachFrame() {
    ControlledBoard holding;
    ControlledBoard empty;
    RunningCli watch({"--trace", "--port", holding.Path(), "--port", empty.Path(), "watch", "--interval", "20"});
    holding.Put(First);
    const QString arrival = watch.NextLine();
    QVERIFY2(arrival.startsWith(holding.Path() + ": ") && arrival.endsWith(" arrived " + First), qPrintable(arrival));
    QString err;
    const auto polled = [&err](const QString &port) {
        return err.contains(QRegularExpression("^" + QRegularExpression::escape(port) + ": .* RX .*\\| A4 tag serial",
                                               QRegularExpression::MultilineOption));
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        (err += watch.Process().readAllStandardError(), polled(holding.Path()) && polled(empty.Path())), WaitMs);
    watch.Signal(SIGINT);
    const CliRun run = watch.End();
    QCOMPARE(run.exitCode, 130);

    QHash<QString, QString> traces; // by port, the lines without it
    for (const QString &line : (err + run.err).split(u'\n', Qt::SkipEmptyParts)) {
        const QString port = line.startsWith(holding.Path() + ": ") ? holding.Path()
                             : line.startsWith(empty.Path() + ": ") ? empty.Path()
                                                                    : QString();
        QVERIFY2(!port.isEmpty(), qPrintable(line));
        traces[port] += line.mid(port.size() + 2) + u'\n';
    }
    // The board's reply to A4 with the tag in its field.
    const QString heard = "status 00, payload 00 00 " + QByteArray::fromHex(First.toLatin1()).toHex(' ').toUpper();
    for (const QString &port : {holding.Path(), empty.Path()}) {
        const std::vector<TraceLine> trace = ParseTrace(traces.value(port));
        QVERIFY2(trace.size() >= 4, qPrintable(port));
        QCOMPARE(trace[0].direction + u' ' + trace[0].meaning.left(10), QStringLiteral("TX A0 connect"));
        QCOMPARE(trace[1].direction + u' ' + trace[1].meaning, QStringLiteral("RX A0 connect, status 00, no payload"));
        bool tagHeard = false;
        for (std::size_t i = 1; i < trace.size(); ++i) {
            QVERIFY2(trace[i].seconds >= trace[i - 1].seconds, qPrintable(port)); // each reader's clock is its own
            tagHeard = tagHeard || (trace[i].direction == "RX" && trace[i].meaning.endsWith(heard));
        }
        QCOMPARE(tagHeard, port == holding.Path());
    }
}

void tst_CliStation::severalPortsAreForTheStationAlone_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("a command of one reader")
        << QStringList{"--port", "/nonexistent/a", "--port", "socket://127.0.0.1:1", "dump"}
        << "dump takes one port, not 2: only watch and program drive several readers";
    QTest::newRow("a batch") << QStringList{"-p", "/nonexistent/a", "-p", "/nonexistent/b", "batch"}
                             << "batch takes one port, not 2";
    QTest::newRow("one port twice") << QStringList{"-p", "/nonexistent/a", "-p", "/nonexistent/a", "watch"}
                                    << "--port /nonexistent/a is given twice: each reader needs a port of its own";
    QTest::newRow("a malformed address among them")
        << QStringList{"-p", "/nonexistent/a", "-p", "socket://127.0.0.1", "watch"} << "socket://127.0.0.1";
}

// Refused before any port opens.
void tst_CliStation::severalPortsAreForTheStationAlone() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(tst_CliStation)
#include "tst_CliStation.moc"
