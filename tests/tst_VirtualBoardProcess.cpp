// quorvan-board as a running process: on its pseudo-terminal or a given device, with its options,
// and how it starts and stops.

#include "FrameTestSupport.h"
#include "PseudoTerminal.h"
#include "PtyBoard.h"
#include "WorkedFrames.h"

#include "board/BoardStatus.h"
#include "board/RequestFaults.h"
#include "board/VirtualBoard.h"
#include "dumps/DumpFormats.h"
#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandTable.h"
#include "protocol/FrameEncoder.h"

#include "BuildSettings.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <deque>
#include <optional>

#include <sys/stat.h>

using namespace std::chrono_literals;

// Runs the board program as a child process and talks to it the way a host would, over a
// pseudo-terminal. Most tests start a board with some options, open a LineClient on the path it
// announces, send requests and compare the replies. Others write control lines to its standard
// input, read its journal, or look only at its output and exit code. The board prints its device
// line once it is serving, so that line has to be read before a client connects or a control
// answer is read. Boards are not shared between tests; only the temporary directory is.
class tst_VirtualBoardProcess : public QObject {
    Q_OBJECT

private slots:
    void answersDocumentedRequests_data();
    void answersDocumentedRequests();
    void keepsServingAcrossReopen();
    void servesGivenDevice();
    void splitSendsReplyInChunks();
    void corruptSpoilsOnlyThatCommand();
    void silentNeverAnswersThatCommand();
    void faultsTakeEffectAsTheJournalTells();
    void delayHoldsReplyBack();
    void uidNamesTheTag();
    void controlLinesChangeTheField();
    void startingField_data();
    void startingField();
    void tagFileWithUid();
    void stopsCleanly_data();
    void stopsCleanly();
    void badOptionsExitWithTwo_data();
    void badOptionsExitWithTwo();
    void helpListsOptions();
    void tablesDocumentedAsHelpTellsThem_data();
    void tablesDocumentedAsHelpTellsThem();

private:
    // Holds the dumps, the journal and the FIFO that the tests make. It is removed together with
    // the test object, so paths placed in data rows stay valid while the rows run.
    QTemporaryDir files;
};

namespace {
// An upper limit for replies and control answers. A passing test waits only as long as the board
// takes, so a generous value costs nothing.
constexpr auto ReplyTimeout = 5s;
// Unlike the reply timeout, this is spent in full each time silence is expected, so it adds
// directly to the running time.
constexpr auto QuietWindow = 300ms;
// The tag that a board started without --uid, --tag or --control has in its field, in the byte
// order used on the line.
const QByteArray DefaultUid = "78 56 34 12 00 01 04 E0";

// The host's end of the serial line: sends requests and collects the replies with the host's receive
// assembler.
class LineClient {
public:
    // On a new pseudo-terminal, whose other end is for the board.
    LineClient() = default;
    // On the device the board serves.
    explicit LineClient(const QString &devicePath) : line(devicePath) {}

    // The path to hand to the board when this client made the pseudo-terminal itself.
    QString BoardSide() const { return line.SlavePath(); }
    // Counts reads that brought something, not bytes or replies, which is how a test can tell that
    // a reply came in pieces.
    int readCount() const { return reads; }

    // Sends the bytes untouched, for frames that are already complete.
    void sendRaw(const std::vector<std::uint8_t> &bytes) { line.Write(AsByteArray(bytes)); }
    // Builds the frame around the command first, with its length, checksum and stuffing.
    void send(std::uint8_t cmd, const QByteArray &payloadHex = {}) {
        SendBuffer sendBuf;
        sendRaw(BuildFrame(cmd, Bytes(payloadHex), sendBuf));
    }

    // The next reply, or nothing when none completes within the timeout.
    std::optional<Reply> nextReply(std::chrono::milliseconds timeout = ReplyTimeout) {
        // One deadline covers all the reads, so a reply trickling in byte by byte cannot stretch
        // the timeout.
        QDeadlineTimer deadline(timeout);
        // A reply left over from an earlier read is returned at once, without touching the line.
        while (pending.empty() && ReadSome(deadline)) {
        }
        if (pending.empty())
            return std::nullopt;
        Reply reply = pending.front();
        pending.pop_front();
        return reply;
    }

    // True when not a byte arrives for the whole window.
    bool quietFor(std::chrono::milliseconds window) {
        // Compares read counts, so even bytes that complete no reply break the silence. Replies
        // already waiting in the queue are not noticed.
        const int before = reads;
        QDeadlineTimer deadline(window);
        // Keeps reading to the end of the window even after something has arrived. Those bytes
        // still reach the assembler, so a reply among them can be fetched later.
        while (ReadSome(deadline)) {
        }
        return reads == before;
    }

private:
    // Waits for bytes until the deadline and feeds what arrives to the assembler; false on timeout.
    bool ReadSome(const QDeadlineTimer &deadline) {
        // The remaining time is 0 once the deadline has passed, never negative for a finite
        // timeout, so the read cannot turn into an endless wait.
        const QByteArray chunk = line.Read(1, static_cast<int>(deadline.remainingTime()));
        if (chunk.isEmpty())
            return false;
        ++reads;
        // One chunk may complete no reply, one or several, so the result goes through a queue.
        for (const Reply &reply : assembler.Feed(AsSpan(chunk)))
            pending.push_back(reply);
        return true;
    }

    PseudoTerminal line;
    int reads = 0;
    // Keeps the part of a frame received so far between reads, so it must live as long as the
    // client does.
    ReceiveAssembler assembler;
    std::deque<Reply> pending;
};

// Opens the board's device; the board must be running.
LineClient Connect(const PtyBoard &board) {
    // The client is returned as a temporary and so is built directly in the caller's variable,
    // without a copy or move of the open line.
    return LineClient(board.path());
}

// Replaces an existing file of that name, so several tests can write the same dump. The file is
// closed on return, before a board is given the path. A failure ends the whole run, as the tests
// could not mean anything without their files.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0)
        qFatal("Cannot write %s", qPrintable(path));
    return path;
}

// A tag of 80 blocks of 4 bytes without a DSFID, and a card whose sector 1, blocks 4 to 7, is unknown.
QString WriteTagDump(const QTemporaryDir &dir) {
    TagDump dump;
    // Differs from the identifier given with --uid, so a test can see which of the two the board
    // uses.
    dump.uid = {0xE0, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80};
    dump.afi = 0x22;
    dump.icReference = 0x33;
    dump.blocks.assign(80, std::vector<std::uint8_t>(4, 0xAB));
    return WriteFile(dir, "tag.json", EncodeTagDump("tag.json", dump));
}

QString WriteCardDump(const QTemporaryDir &dir) {
    CardDump dump;
    dump.serial = {0x0A, 0x0B, 0x0C, 0x0D};
    for (std::size_t block = 0; block < dump.blocks.size(); ++block)
        if (Card14443::SectorOf(block) != 1)
            dump.blocks[block] = Card14443::Block{};
    // Block 0 has to start with the serial number, or the board refuses the dump as a card.
    dump.blocks[0] = Card14443::Block{0x0A, 0x0B, 0x0C, 0x0D};
    return WriteFile(dir, "card.json", EncodeCardDump("card.json", dump));
}

// Writes the control line to the board and returns its answer line.
QString Control(QProcess &board, const QByteArray &line) {
    // The device line must have been read before, or it would be taken for the answer. Waiting for
    // output also pushes the written line out to the process, since no event loop runs here to do
    // it.
    board.write(line + '\n');
    const QDeadlineTimer deadline(ReplyTimeout);
    while (!board.canReadLine() && board.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    // After a timeout there may be no line to read, and the empty text then fails the caller's
    // comparison.
    return QString::fromLocal8Bit(board.readLine()).trimmed();
}
} // namespace

void tst_VirtualBoardProcess::answersDocumentedRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<quint8>("status");
    QTest::addColumn<QByteArray>("payload");

    // What the board answers is the board's own test; here the process must carry it over the line.
    for (const WorkedRequest &worked : WorkedRequests) {
        // The expected answer comes from a fresh board object for each row, just as the test
        // starts a fresh process for each, so a write in one row cannot change what another row
        // expects.
        const BoardAnswer answer = VirtualBoard().Handle(Request{worked.cmd, Bytes(worked.payload), true});
        QTest::newRow(worked.name) << QByteArray(worked.frame) << worked.cmd << answer.status << Hex(answer.payload);
    }
}

void tst_VirtualBoardProcess::answersDocumentedRequests() {
    QFETCH(QByteArray, request);
    QFETCH(quint8, cmd);
    QFETCH(quint8, status);
    QFETCH(QByteArray, payload);
    PtyBoard board;
    // Started without options, so its field matches that of the default VirtualBoard the expected
    // answers came from.
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    LineClient client = Connect(board);

    client.sendRaw(Bytes(request));
    const std::optional<Reply> reply = client.nextReply();

    QVERIFY(reply);
    QCOMPARE(reply->cmd, cmd);
    QCOMPARE(reply->status, status);
    QCOMPARE(Hex(reply->payload), payload);
}

void tst_VirtualBoardProcess::keepsServingAcrossReopen() {
    PtyBoard board;
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    {
        // The inner scope closes this client's end of the line before the second one opens it.
        LineClient first = Connect(board);
        // Writes block 07. The data includes 10 and 03, which are special on the line, so stuffing
        // is exercised in the process as well.
        first.send(Cmd::WriteBlock15693, DefaultUid + "07 CA FE 10 03");
        QCOMPARE(first.nextReply().value_or(Reply{}).status, Status::Ok);
    }
    QTest::qWait(100); // the board sees no client for a while

    LineClient second = Connect(board);
    second.send(Cmd::ReadBlocks15693, DefaultUid + "07 01");
    const std::optional<Reply> reply = second.nextReply();
    QVERIFY(reply);
    QCOMPARE(Hex(reply->payload), QByteArray("00 CA FE 10 03")); // memory outlives the client
}

void tst_VirtualBoardProcess::servesGivenDevice() {
    // Here the client makes the pseudo-terminal, and it must exist before the board starts because
    // the board opens it by path.
    LineClient client;
    const QString devicePath = client.BoardSide();

    PtyBoard board;
    QVERIFY2(board.start({"--device", devicePath, "--baud", "57600"}), qPrintable(board.errorString()));
    // The board announces the device it was given instead of making one of its own.
    QCOMPARE(board.path(), devicePath);

    client.send(Cmd::ReadSerial15693);
    const std::optional<Reply> reply = client.nextReply();
    QVERIFY(reply);
    QCOMPARE(Hex(reply->payload), "00 00 " + DefaultUid);
}

void tst_VirtualBoardProcess::splitSendsReplyInChunks() {
    PtyBoard board;
    QVERIFY2(board.start({"--split", "1"}), qPrintable(board.errorString()));
    LineClient client = Connect(board);

    // The ten payload bytes make LEN 0D. With STX, LEN, those 13 bytes and ETX the frame is 16
    // bytes long, as none of them needs an escape.
    client.send(Cmd::ReadSerial15693);
    const std::optional<Reply> reply = client.nextReply();

    QVERIFY(reply);
    QCOMPARE(Hex(reply->payload), "00 00 " + DefaultUid);
    // 16 one-byte chunks 20 ms apart cannot all arrive in one read.
    QVERIFY2(client.readCount() > 1, qPrintable(QString::number(client.readCount())));
}

void tst_VirtualBoardProcess::corruptSpoilsOnlyThatCommand() {
    PtyBoard board;
    // The code is written with 0x here and without it for --silent, so both spellings are covered.
    QVERIFY2(board.start({"--corrupt", "0xA4"}), qPrintable(board.errorString()));
    LineClient client = Connect(board);

    client.send(Cmd::ReadSerial15693);
    const std::optional<Reply> spoiled = client.nextReply();
    QVERIFY(spoiled);
    QCOMPARE(spoiled->cmd, Cmd::ReadSerial15693);
    QCOMPARE(spoiled->status, Status::Damaged);

    // The same client goes on after the damaged reply, which shows that the fault is tied to the
    // command and leaves the line usable.
    client.send(Cmd::ReadSerial14443);
    const std::optional<Reply> intact = client.nextReply();
    QVERIFY(intact);
    QCOMPARE(intact->cmd, Cmd::ReadSerial14443);
    QCOMPARE(intact->status, Status::Ok);
}

void tst_VirtualBoardProcess::silentNeverAnswersThatCommand() {
    PtyBoard board;
    QVERIFY2(board.start({"--silent", "A5"}), qPrintable(board.errorString()));
    LineClient client = Connect(board);

    // A5 is the code of this command, so the board takes the request and sends nothing.
    client.send(Cmd::ReadBlocks15693, DefaultUid + "00 01");
    QVERIFY(client.quietFor(QuietWindow));

    // An answer to another command shows that the silence was the fault at work and not a board
    // that had stopped.
    client.send(Cmd::ReadSerial15693);
    const std::optional<Reply> reply = client.nextReply();
    QVERIFY(reply);
    QCOMPARE(reply->cmd, Cmd::ReadSerial15693);
    QCOMPARE(reply->status, Status::Ok);
}

// A request struck by --lose, --fault-at or a fault armed on the control input, and an action tied to a request,
// each in turn; the journal tells what the board did, and what it sent.
void tst_VirtualBoardProcess::faultsTakeEffectAsTheJournalTells() {
    const QString journal = files.filePath(QStringLiteral("faults.jsonl"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Requests are counted from the start. The first is an A6, lost by --lose; the third is
    // spoiled by --fault-at.
    process.start(PtyBoard::executable(), {"--control", "--uid", "E004010012345678", "--lose", "A6", "--fault-at",
                                           "3:corrupt", "--journal", journal});
    // The first output is the device line. Reading it here also clears the way for the control
    // answers that follow.
    QVERIFY(process.waitForReadyRead(5000));
    LineClient client(QString::fromLocal8Bit(process.readLine()).trimmed());
    const QByteArray uid = "E0 04 01 00 12 34 56 78";
    QCOMPARE(Control(process, "after A5 1 remove tag"), "ok 'remove tag' armed after A5 request 1 from now");
    // Armed before any request is sent, so the fourth from now is also the fourth overall. Sending
    // a request earlier would shift it.
    QCOMPARE(Control(process, "fault hangup request 4"), "ok hangup armed for request 4 from now");

    client.send(Cmd::WriteBlock15693, uid + " 05 CA FE 10 03");
    QVERIFY(client.quietFor(QuietWindow));
    // The second request, and the first A5 since the control line, so the tag is taken away once
    // it has been answered.
    client.send(Cmd::ReadBlocks15693, uid + " 05 01");
    QCOMPARE(Hex(client.nextReply().value_or(Reply{}).payload), QByteArray("00 CA FE 10 03")); // the write took effect
    // The tag is gone by now, so the board's own status is 0A, no tag. The host cannot see that,
    // because the spoiled checksum makes it report the reply as damaged; only the journal shows
    // both.
    client.send(Cmd::ReadSerial15693);
    const Reply damaged = client.nextReply().value_or(Reply{});
    QCOMPARE(damaged.status, Status::Damaged);
    // The fourth request meets the hangup: no reply is sent, and the process ends by itself.
    client.send(Cmd::ReadSerial15693);
    QVERIFY(client.quietFor(QuietWindow));
    process.waitForFinished(5000);                   // false too when it has ended already
    QCOMPARE(process.state(), QProcess::NotRunning); // hung up
    QCOMPARE(process.exitCode(), 0);

    // Read only after the process has ended, so the records written at shutdown are there too.
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList told;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        // The text after the last newline is empty and parses to an empty object.
        if (record.isEmpty())
            continue;
        const QString event = record[u"event"].toString();
        // Cuts each record down to what the test is about, so that fields such as payloads need
        // not be spelled out in the expected list.
        told << (event == u"reply"
                     ? QStringLiteral("reply %1 %2 %3")
                           .arg(record[u"command"].toString(), record[u"status"].toString(), record[u"sent"].toString())
                 : event == u"field" ? QStringLiteral("field %1").arg(record[u"tag"].isNull() ? "empty" : "tag")
                                     : event);
    }
    // The write is recorded before its lost reply, which confirms that losing a reply does not
    // undo the request. The field becomes empty between the replies to the second and third
    // requests.
    QCOMPARE(told, QStringList({"field tag", "line", "tag-write", "reply A6 00 lost", "reply A5 00 whole",
                                "field empty", "reply A4 0A corrupt", "reply A4 0A lost", "memory"}));
}

void tst_VirtualBoardProcess::delayHoldsReplyBack() {
    constexpr auto Delay = 300ms;
    PtyBoard board;
    QVERIFY2(board.start({"--delay", QString::number(Delay.count())}), qPrintable(board.errorString()));
    LineClient client = Connect(board);

    // Started before the request is sent, so the measured time cannot come out shorter than the
    // board's delay. There is no upper bound, as a busy machine may add any amount.
    QElapsedTimer timer;
    timer.start();
    client.send(Cmd::ReadSerial14443);
    QVERIFY(client.nextReply());
    QVERIFY(timer.elapsed() >= Delay.count());
}

void tst_VirtualBoardProcess::uidNamesTheTag() {
    PtyBoard board;
    // Lower case digits are accepted, and the bytes go out in the order they were typed.
    QVERIFY2(board.start({"--uid", "e004010012345678"}), qPrintable(board.errorString()));
    LineClient client = Connect(board);

    client.send(Cmd::ReadSerial15693);
    const std::optional<Reply> reply = client.nextReply();
    QVERIFY(reply);
    QCOMPARE(Hex(reply->payload), QByteArray("00 00 E0 04 01 00 12 34 56 78"));
}

void tst_VirtualBoardProcess::controlLinesChangeTheField() {
    // Uses QProcess directly because the test needs the board's standard input for control lines.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(PtyBoard::executable(), {"--control"});
    QVERIFY(process.waitForReadyRead(5000));
    LineClient client(QString::fromLocal8Bit(process.readLine()).trimmed());
    // A missing reply becomes a default Reply, so the comparisons below need no separate check for
    // it.
    const auto tagSerialNumber = [&] {
        client.send(Cmd::ReadSerial15693);
        return client.nextReply().value_or(Reply{});
    };

    // With --control and nothing else the field starts empty.
    QCOMPARE(tagSerialNumber().status, BoardStatus::NoTag);
    QCOMPARE(Control(process, "tag E004010012345678"), "ok tag E004010012345678 in the field");
    QCOMPARE(Hex(tagSerialNumber().payload), QByteArray("00 00 E0 04 01 00 12 34 56 78"));
    QCOMPARE(Control(process, "bogus"),
             "error: unknown command 'bogus'; the commands are tag, card, remove, list, fault and after");
    QCOMPARE(Control(process, "remove tag"), "ok tag removed");
    QCOMPARE(tagSerialNumber().status, BoardStatus::NoTag);

    // A line that never ends is answered once, as it passes the longest line taken, quoting only its start; the rest
    // of it up to its end is dropped, and the next line is run as usual.
    const QByteArray endless = "tag " + QByteArray(1000000, 'E');
    // The message quotes the first 40 characters: "tag " is 4 and 36 times E makes up the rest.
    QCOMPARE(Control(process, endless.chopped(1)),
             "error: the line is longer than 1024 bytes and was not run: 'tag " + QByteArray(36, 'E') + "...'");
    // Would show it if the tail of the long line had been run as a command, since its answer would
    // arrive here first. The field is also still empty, so the long line placed no tag.
    QCOMPARE(Control(process, "list"), "field: empty");
    QCOMPARE(Control(process, "tag " + QByteArray(200, '0')),
             "error: tag takes an identifier of 16 hexadecimal digits, not '" + QByteArray(40, '0') + "...'");

    // The end of the control input is not a request to stop; only the signal below ends the board.
    process.closeWriteChannel(); // the board goes on serving
    QCOMPARE(tagSerialNumber().status, BoardStatus::NoTag);
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
}

void tst_VirtualBoardProcess::startingField_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint8>("tagStatus");  // of a tag serial number request
    QTest::addColumn<quint8>("cardStatus"); // of a card serial number request

    const QString card = WriteCardDump(files);
    // With --control the field holds only what the options name; without it the board brings a tag
    // and a card of its own.
    QTest::newRow("no options: both") << QStringList{} << Status::Ok << Status::Ok;
    QTest::newRow("--control: empty") << QStringList{"--control"} << BoardStatus::NoTag << BoardStatus::NoCard;
    QTest::newRow("--control --uid: the tag")
        << QStringList{"--control", "--uid", "E004010012345678"} << Status::Ok << BoardStatus::NoCard;
    QTest::newRow("--control --card: the card")
        << QStringList{"--control", "--card", card} << BoardStatus::NoTag << Status::Ok;
}

void tst_VirtualBoardProcess::startingField() {
    QFETCH(QStringList, arguments);
    QFETCH(quint8, tagStatus);
    QFETCH(quint8, cardStatus);
    PtyBoard board;
    QVERIFY2(board.start(arguments), qPrintable(board.errorString()));
    LineClient client = Connect(board);

    client.send(Cmd::ReadSerial15693);
    QCOMPARE(client.nextReply().value_or(Reply{}).status, tagStatus);
    client.send(Cmd::ReadSerial14443);
    QCOMPARE(client.nextReply().value_or(Reply{}).status, cardStatus);
}

void tst_VirtualBoardProcess::tagFileWithUid() {
    PtyBoard board;
    // The identifier from --uid replaces the one in the dump, while the rest of the tag comes from
    // the file.
    QVERIFY2(board.start({"--tag", WriteTagDump(files), "--uid", "E004010012345678", "--card", WriteCardDump(files)}),
             qPrintable(board.errorString()));
    LineClient client = Connect(board);
    const QByteArray uid = "E0 04 01 00 12 34 56 78";

    client.send(Cmd::TagInfo15693, uid);
    const std::optional<Reply> info = client.nextReply();
    QVERIFY(info);
    // After the identifier come AFI 22, then the memory size as one less than each count, 4F = 80
    // - 1 blocks and 03 = 4 - 1 bytes, then IC reference 33. A tag with a DSFID would set the
    // lowest bit of the first byte, giving 0F.
    QCOMPARE(Hex(info->payload), "0E " + uid + " 22 4F 03 33"); // no DSFID; 80 blocks of 4
    // Hex 4E is 78, so this reads blocks 78 and 79, the last two of the 80.
    client.send(Cmd::ReadBlocks15693, uid + " 4E 02");
    QCOMPARE(Hex(client.nextReply().value_or(Reply{}).payload), QByteArray("00 AB AB AB AB AB AB AB AB"));

    client.send(Cmd::ReadSerial14443);
    QCOMPARE(Hex(client.nextReply().value_or(Reply{}).payload), QByteArray("0A 0B 0C 0D"));
    // The built-in key is filled up on the right with zeros to 12 hex digits, the six bytes a
    // sector key has.
    const QByteArray toolKey = QByteArray(BuildSettings::DefaultKey).leftJustified(12, '0');
    // Block 5 lies in sector 1, which the dump leaves unknown.
    client.send(Cmd::ReadBlock14443, "05 00 " + toolKey); // unknown in the dump: zeros under the tool's key
    const std::optional<Reply> unknown = client.nextReply();
    QVERIFY(unknown);
    QCOMPARE(unknown->status, Status::Ok);
    QCOMPARE(Hex(unknown->payload), Hex(std::vector<std::uint8_t>(16)));
}

void tst_VirtualBoardProcess::stopsCleanly_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void tst_VirtualBoardProcess::stopsCleanly() {
    QFETCH(int, signal);
    QProcess process;
    // A delay far longer than the wait below, so the test passes only if the signal cuts the delay
    // short.
    process.start(PtyBoard::executable(), {"--delay", "60000"});
    QVERIFY(process.waitForReadyRead(5000)); // the device line: the board is serving
    LineClient client(QString::fromLocal8Bit(process.readLine()).trimmed());
    client.send(Cmd::ReadSerial15693); // the board now waits a minute before answering

    // Gives the board time to read the request and begin its delay, so that the signal arrives in
    // the middle of it.
    QTest::qWait(100);
    ::kill(static_cast<pid_t>(process.processId()), signal);

    QVERIFY(process.waitForFinished(5000));
    // A process killed by the signal would count as crashed. A normal exit with code 0 means the
    // board caught the signal and shut down itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void tst_VirtualBoardProcess::badOptionsExitWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the error message must name

    QTest::newRow("unknown option") << QStringList{"--bogus"} << "bogus";
    QTest::newRow("stray argument") << QStringList{"A4"} << "A4";
    QTest::newRow("missing value") << QStringList{"--split"} << "split";
    QTest::newRow("uid too short") << QStringList{"--uid", "E00401"} << "--uid";
    QTest::newRow("uid not hex") << QStringList{"--uid", "E00401001234567G"} << "--uid";
    QTest::newRow("split 0") << QStringList{"--split", "0"} << "--split";
    QTest::newRow("split not a number") << QStringList{"--split", "many"} << "--split";
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"} << "--delay";
    QTest::newRow("corrupt: not a command") << QStringList{"--corrupt", "B0"} << "--corrupt";
    // The bounds in the expected message come from the command table, so this row keeps testing
    // the code just past the end when commands are added there.
    const auto codeText = [](std::uint8_t code) { return QString::fromStdString(CommandTable::CodeText(code)); };
    const std::uint8_t first = CommandTable::Entries.front().code;
    const std::uint8_t last = CommandTable::Entries.back().code;
    QTest::newRow("silent: just past the set") << QStringList{"--silent", codeText(last + 1)}
                                               << QStringLiteral("from %1 to %2").arg(codeText(first), codeText(last));
    QTest::newRow("silent: not hex") << QStringList{"--silent", "xyz"} << "--silent";
    QTest::newRow("lose: not a command") << QStringList{"--lose", "B0"} << "--lose";
    QTest::newRow("fault-at: no fault") << QStringList{"--fault-at", "3"} << "--fault-at";
    QTest::newRow("fault-at: request 0") << QStringList{"--fault-at", "0:lose"} << "--fault-at";
    QTest::newRow("fault-at: no such fault") << QStringList{"--fault-at", "3:break"} << "--fault-at";
    QTest::newRow("baud without device") << QStringList{"--baud", "9600"} << "--baud";
    // The device exists, so the speed is the only thing left to complain about.
    QTest::newRow("baud the tool does not offer") << QStringList{"--device", "/dev/null", "--baud", "1200"}
                                                  << "--baud takes 4800, 9600, 19200 or 57600, not '1200'";

    const QString missing = files.filePath("missing.json");
    const QString notJson = WriteFile(files, "garbage.json", "not json");
    // Three bytes cannot fill a block of four.
    const QString bin = WriteFile(files, "short.bin", "123");
    QTest::newRow("tag file missing") << QStringList{"--tag", missing} << missing;
    QTest::newRow("tag file not a dump") << QStringList{"--tag", notJson} << notJson;
    QTest::newRow("tag .bin file not whole blocks") << QStringList{"--tag", bin} << bin;
    // Reading to the end would never finish here, so the kind of file has to be checked before its
    // content.
    QTest::newRow("tag file endless") << QStringList{"--tag", "/dev/zero"} << "/dev/zero: it is not a regular file";
    const QString fifo = files.filePath("nobody-writes.nfc");
    // An existing FIFO is kept, because mkfifo fails on a path that is already taken. Opening one
    // for reading normally blocks until somebody opens it for writing, so a board that simply
    // opened it would hang and fail the wait for its exit.
    if (!QFile::exists(fifo) && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        qFatal("cannot make the FIFO %s", qPrintable(fifo));
    QTest::newRow("tag file a FIFO nobody writes to") << QStringList{"--tag", fifo} << fifo + ": it is not a regular";
    // 64 * 1024 + 1 = 65537 bytes, one more than the limit, so the size alone is enough for the
    // refusal.
    const QString large = WriteFile(files, "large.json", QByteArray(64 * 1024 + 1, ' '));
    QTest::newRow("card file too large") << QStringList{"--card", large} << "larger than 65536 bytes";
    QTest::newRow("card file not a dump") << QStringList{"--card", notJson} << notJson;
    QTest::newRow("a tag dump as a card") << QStringList{"--card", WriteTagDump(files)} << "tag.json";
    CardDump otherSerial;
    otherSerial.serial = {0x01, 0x02, 0x03, 0x04};
    // Block 0 starts with 0A0B0C0D while the serial number is 01020304. The dump is readable, but
    // it contradicts itself.
    otherSerial.blocks[0] = Card14443::Block{0x0A, 0x0B, 0x0C, 0x0D};
    QTest::newRow("card serial number not in block 0")
        << QStringList{"--card", WriteFile(files, "other.json", EncodeCardDump("other.json", otherSerial))}
        << "other.json: block 0 does not start with the serial number 01020304";
}

void tst_VirtualBoardProcess::badOptionsExitWithTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QProcess process;

    process.start(PtyBoard::executable(), arguments);

    QVERIFY(process.waitForFinished(5000));
    // Exit code 2 is kept apart from the 0 of a clean stop, so a script can tell bad options from
    // a normal end.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty()); // no device line: nothing for a client to open
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    // The whole message is shown on failure, as the row only gives the part that must appear in
    // it.
    QVERIFY2(error.contains(named), qPrintable(error));
}

void tst_VirtualBoardProcess::helpListsOptions() {
    QProcess process;
    process.start(PtyBoard::executable(), {"--help"});

    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const char *option : {"--uid", "--control", "--tag", "--card", "--split", "--corrupt", "--silent", "--lose",
                               "--fault-at", "--delay", "--device", "--baud"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

namespace {
// Each line of the text as "first|second" of the pattern's two groups; a line it does not match is kept whole, marked,
// so that the comparison fails on it.
QStringList Rows(const QString &text, const QRegularExpression &pattern) {
    // Both tables are brought to this one form, so a row from the help text and a row from the
    // document can be compared as strings.
    QStringList rows;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch row = pattern.match(line);
        rows << (row.hasMatch() ? row.captured(1) + u'|' + row.captured(2) : QStringLiteral("unmatched: ") + line);
    }
    return rows;
}
} // namespace

// The tables of failure statuses and of faults in docs/virtual-board.md are the ones --help prints, row by row.
void tst_VirtualBoardProcess::tablesDocumentedAsHelpTellsThem_data() {
    QTest::addColumn<QString>("helpHeading");
    QTest::addColumn<QString>("docHeading");
    QTest::addColumn<QString>("helpRow");
    QTest::addColumn<qsizetype>("rows");
    // The document heading includes the header and divider rows, so that what follows it begins
    // with the first data row. The row count comes from the program's own array.
    QTest::newRow("statuses") << "with one of these statuses and no payload:\n"
                              << "| Status | Meaning |\n|---|---|\n"
                              << "^  ([0-9A-F]{2})  (.+)$" << qsizetype(std::size(BoardStatus::Meanings));
    QTest::newRow("faults") << "The faults a request may meet (--fault-at, fault):\n"
                            << "| Fault | What the board does to the request |\n|---|---|\n"
                            << "^  ([a-z]+) +(.+)$" << qsizetype(std::size(Faults::Kinds));
}

void tst_VirtualBoardProcess::tablesDocumentedAsHelpTellsThem() {
    QFETCH(QString, helpHeading);
    QFETCH(QString, docHeading);
    QFETCH(QString, helpRow);
    QFETCH(qsizetype, rows);
    QProcess process;
    process.start(PtyBoard::executable(), {"--help"});
    QVERIFY(process.waitForFinished(5000));
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Takes the text after the heading up to the first blank line. If the heading is not found the
    // result is empty, and no rows come out.
    const QStringList told =
        Rows(help.section(helpHeading, 1).section(QStringLiteral("\n\n"), 0, 0), QRegularExpression(helpRow));
    // Without the count, a reworded heading on both sides would give two empty lists that compare
    // as equal.
    QCOMPARE(told.size(), rows);
    QVERIFY2(!told.join(u'\n').contains(QLatin1String("unmatched")), qPrintable(told.join(u'\n')));

    // The path of the document comes from the build as a macro.
    QFile doc(QStringLiteral(QUORVAN_BOARD_DOC));
    QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
    // The backticks around the first column are optional and left out, so "| `x` | text |" becomes
    // "x|text", the same as the help row. An unmatched row keeps its mark and fails the
    // comparison.
    const QStringList documented =
        Rows(QString::fromUtf8(doc.readAll()).section(docHeading, 1).section(QStringLiteral("\n\n"), 0, 0),
             QRegularExpression(QStringLiteral("^\\| `?(.+?)`? \\| (.+) \\|$")));
    QCOMPARE(documented, told);
}

// Creates a QCoreApplication without any GUI, which QProcess and the qWait calls rely on.
QTEST_GUILESS_MAIN(tst_VirtualBoardProcess)
#include "tst_VirtualBoardProcess.moc"
