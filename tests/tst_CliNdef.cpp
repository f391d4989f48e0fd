// quorvan-cli's NDEF commands end to end against quorvan-board on a pseudo-terminal: format, write and read back
// on tags with either capability container, writes torn by taking the tag away after each block, refusals before
// the first write, malformed tags, the card's application directory, and dumps shown and messages encoded offline.
#include "BuildSettings.h"
#include "CliSupport.h"
#include "ControlledBoard.h"
#include "PseudoTerminal.h"
#include "PtyBoard.h"
#include "TagDumpJson.h"
#include "protocol/CommandSet.h"
#include "protocol/FrameEncoder.h"
#include "protocol/ReplyEncoder.h"
#include "protocol/SystemInformation.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Uid = QStringLiteral("78563412000104E0");
const QString TagWithMessage = QStringLiteral(QUORVAN_NDEF_DATA "/tag-ndef.json");
const QString CardWithMessage = QStringLiteral(QUORVAN_NDEF_DATA "/card-ndef.json");
constexpr int WaitMs = 15000;

QStringList Words(const QString &text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

// A stopped write's report names each block once: the block it stopped at among those not verified, and no block
// both verified and not.
void RequireEachBlockInOneList(const QString &report) {
    const QRegularExpressionMatch lists =
        QRegularExpression(QStringLiteral("stopped at block (\\d+)\\. Written and verified: ([0-9, -]+|none)\\. "
                                          "Not verified \\([^)]*\\): ([0-9, -]+|none)"))
            .match(report);
    QVERIFY2(lists.hasMatch(), qPrintable(report));
    const auto blocks = [](const QString &ranges) {
        QSet<int> numbers;
        for (const QString &range : ranges.split(QStringLiteral(", "))) {
            const QStringList ends = range.split(u'-');
            for (int block = ends.first().toInt(); ends.first() != "none" && block <= ends.last().toInt(); ++block)
                numbers.insert(block);
        }
        return numbers;
    };
    const QSet<int> verified = blocks(lists.captured(2));
    const QSet<int> notVerified = blocks(lists.captured(3));
    QVERIFY2(!verified.intersects(notVerified), qPrintable(report));
    QVERIFY2(notVerified.contains(lists.captured(1).toInt()), qPrintable(report));
}

QJsonObject JsonOf(const CliRun &run) {
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// The records' decoded values, "kind value" each, as `ndef read --json` gives them.
QStringList RecordValues(const QJsonObject &result) {
    QStringList values;
    for (const QJsonValue &record : result[QStringLiteral("records")].toArray()) {
        const QJsonObject object = record.toObject();
        const QString kind = object[QStringLiteral("kind")].toString();
        const QString value = kind == QLatin1String("text")   ? object[QStringLiteral("text")].toString()
                              : kind == QLatin1String("mime") ? object[QStringLiteral("payload")].toString()
                                                              : object[QStringLiteral("uri")].toString();
        values << kind + u' ' + value;
    }
    return values;
}

// A dump of the board's tag whose memory starts with `head` (hex), zeros after.
QByteArray TagDumpWith(const QString &head, int blockCount) {
    return TagDumpWith(Uid, head, blockCount);
}

} // namespace

class tst_CliNdef : public QObject {
    Q_OBJECT

private slots:
    void init();
    void formatWriteReadRoundTrip_data();
    void formatWriteReadRoundTrip();
    void aTornWriteLeavesTheOldAnEmptyOrTheNewMessage_data();
    void aTornWriteLeavesTheOldAnEmptyOrTheNewMessage();
    void writeRefusesBeforeTheFirstWrite_data();
    void writeRefusesBeforeTheFirstWrite();
    void readSaysWhatTheTagHolds_data();
    void readSaysWhatTheTagHolds();
    void readAsksForTheContainerThenTheBlocksTheMessageNeeds();
    void textFromTheTagIsShownEscaped();
    void aMessageGoesAfterTheLastTlvWhereThereIsNoTerminator();
    void formatRefusesWhereABlockItWritesIsNotBlank();
    void formatRefusesATagThatDoesNotGiveItsSize();
    void theCardsNdefIsReadThroughItsDirectory();
    void aCardSwappedMidReadIsNamedNotRead_data();
    void aCardSwappedMidReadIsNamedNotRead();
    void showDecodesTheDumpsOfEveryFormat();
    void showDecodesEitherContainerOfALargeTag_data();
    void showDecodesEitherContainerOfALargeTag();
    void encodeWritesTheRecordsInOrder();
    void badRecordOptionsAreRefused_data();
    void badRecordOptionsAreRefused();

private:
    QString InFolder(const QString &name) const { return folder.filePath(name); }
    QString Write(const QString &name, const QByteArray &content) const {
        QFile file(InFolder(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }
    // Starts a board with the options; the test fails when it does not come up.
    bool StartBoard(const QStringList &options = {}) {
        board.emplace();
        return board->start(options);
    }
    CliRun Cli(const QStringList &arguments) const {
        return RunCli(QStringList{QStringLiteral("--port"), board->path()} + arguments);
    }

    QTemporaryDir folder;
    std::optional<PtyBoard> board;
};

void tst_CliNdef::init() {
    board.reset();
}

void tst_CliNdef::formatWriteReadRoundTrip_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QStringList>("expected");
    // The board's own tag: 256 bytes, blank block 0 but not block 1, formatted by the tool with a 4-byte container.
    QTest::newRow("E1, several records")
        << QString() << "E1402000"
        << "--uri https://www.example.com --text Hallo --lang de --smart-poster http://nfcpy.org --title NFC"
        << QStringList{"uri https://www.example.com", "text Hallo", "smart-poster http://nfcpy.org"};
    // A tag of 1024 bytes laid out with the 8-byte container, and a message past 255 bytes: a 3-byte TLV length and
    // a long record. The container is the dump's: the board writes 4-byte blocks and serves at most 256 of them, so
    // a format through it never makes E2, which is for memories past 2040 bytes (below, offline).
    QTest::newRow("E2, long message") << "E24000000000008003000000FE"
                                      << "E240000000000080"
                                      << "--mime application/octet-stream:payload.bin"
                                      << QStringList{"mime " + QString(QByteArray(600, '\xA5').toHex().toUpper())};
    // Byte 2 gives the form whatever the magic: E2 with the 4-byte container (its memory size 20, 256 bytes) and
    // an empty record at offset 4; E1 with the 8-byte container (00 in byte 2, 0020 in bytes 6 and 7).
    QTest::newRow("E2, 4-byte container")
        << "E24020000303D00000FE"
        << "E2402000"
        << "--uri https://www.example.com" << QStringList{"uri https://www.example.com"};
    QTest::newRow("E1, 8-byte container") << "E1400000000000200303D00000FE"
                                          << "E140000000000020"
                                          << "--text Hallo" << QStringList{"text Hallo"};
}

void tst_CliNdef::formatWriteReadRoundTrip() {
    QFETCH(QString, tag);
    QFETCH(QString, container);
    QFETCH(QString, records);
    QFETCH(QStringList, expected);
    Write(QStringLiteral("payload.bin"), QByteArray(600, '\xA5'));
    QVERIFY(StartBoard(tag.isEmpty() ? QStringList{}
                                     : QStringList{"--tag", Write(QStringLiteral("big.json"), TagDumpWith(tag, 256))}));
    if (tag.isEmpty()) {
        const CliRun refused = Cli({"ndef", "format"});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("Block 1 of tag 78563412000104E0 is not blank: it holds 01010101; give --force"),
                 qPrintable(refused.err));
        const CliRun format = Cli({"ndef", "format", "--force"});
        QCOMPARE(format.exitCode, 0);
        QVERIFY2(format.out.contains("capability container E1402000 (256 bytes, 252 for data)"),
                 qPrintable(format.out));
        QCOMPARE(Cli({"read", "0", "2"}).out, "0 E1402000\n1 0300FE01\n");
    }
    const QStringList write = QStringList{"ndef", "write"} + Words(records);
    QDir::setCurrent(folder.path());
    const CliRun written = Cli(write);
    QVERIFY2(written.exitCode == 0, qPrintable(written.err));
    QVERIFY2(written.out.contains("written and verified"), qPrintable(written.out));

    const CliRun read = Cli({"--json", "ndef", "read"});
    QCOMPARE(read.exitCode, 0);
    const QJsonObject result = JsonOf(read);
    QCOMPARE(result["capabilityContainer"].toObject()["bytes"].toString(), container);
    QCOMPARE(RecordValues(result), expected);
    // The write and the read name the same place: the message's first byte, past its TLV header.
    const QRegularExpressionMatch writtenAt = QRegularExpression(" at offset (\\d+) ").match(written.out);
    QVERIFY2(writtenAt.hasMatch(), qPrintable(written.out));
    QCOMPARE(writtenAt.captured(1).toInt(), result["message"].toObject()["offset"].toInt());
    // The same message written again changes nothing on the tag.
    QVERIFY(Cli(write).out.contains("the tag held it already: nothing written"));
}

// The tag is taken away after each block the write sends, in turn. Put back, it holds the old message, an empty
// one or the new one, never another; and the write that was cut short says which blocks it verified.
void tst_CliNdef::aTornWriteLeavesTheOldAnEmptyOrTheNewMessage_data() {
    QTest::addColumn<QString>("head"); // the tag's first bytes, or empty for the dump with a message
    QTest::addColumn<QStringList>("oldMessage");
    QTest::addColumn<QString>("newText");
    QTest::newRow("over a message") << QString() << QStringList{"uri https://www.example.com", "text Hello, world!"}
                                    << "A new message";
    // The terminator at offset 7, after padding: the new TLV's type and length fall in blocks 1 and 2, and the
    // bytes left after the terminator would read as a URI record under a type written before the length.
    QTest::newRow("header across blocks") << "E1402000000000FE05D1010155000000" << QStringList{} << "Hi";
}

void tst_CliNdef::aTornWriteLeavesTheOldAnEmptyOrTheNewMessage() {
    QFETCH(QString, head);
    QFETCH(QStringList, oldMessage);
    QFETCH(QString, newText);
    const QStringList newMessage{"text " + newText};
    const QString tag = head.isEmpty() ? TagWithMessage : Write(QStringLiteral("torn.json"), TagDumpWith(head, 64));
    bool completed = false;
    for (int cut = 1; !completed; ++cut) {
        QVERIFY2(cut < 20, "the write never completed");
        ControlledBoard controlled({"--tag", tag, "--delay", "20"});
        QVERIFY(!controlled.Path().isEmpty());
        QProcess cli;
        cli.setReadChannel(QProcess::StandardError);
        StartCli(cli, {"--port", controlled.Path(), "--trace", "ndef", "write", "--text", newText});
        int writes = 0;
        const QDeadlineTimer deadline(WaitMs);
        while (writes < cut && cli.state() == QProcess::Running) {
            if (!cli.canReadLine() && !cli.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                continue;
            const QString line = QString::fromUtf8(cli.readLine());
            if (line.contains(" TX ") && line.contains("| A6 "))
                ++writes;
        }
        if (writes == cut)
            QCOMPARE(controlled.Control("remove tag"), "ok tag removed");
        const CliRun run = Finished(cli);
        completed = run.exitCode == 0;
        if (!completed) {
            QVERIFY2(run.exitCode == 1 && run.err.contains("The NDEF write stopped at block") &&
                         run.err.contains("Written and verified: "),
                     qPrintable(run.err));
            RequireEachBlockInOneList(run.err);
            if (QTest::currentTestFailed())
                return;
        }

        QCOMPARE(controlled.Control("tag " + Uid), "ok tag " + Uid + " in the field");
        const CliRun read = RunCli({"--port", controlled.Path(), "--json", "ndef", "read"});
        QCOMPARE(read.exitCode, 0);
        const QStringList found = RecordValues(JsonOf(read));
        QVERIFY2(found == oldMessage || found.isEmpty() || found == newMessage,
                 qPrintable(QStringLiteral("cut after write %1: %2").arg(cut).arg(found.join(" | "))));
        if (completed)
            QCOMPARE(found, newMessage);
    }
}

void tst_CliNdef::writeRefusesBeforeTheFirstWrite_data() {
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("records");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no container") << "00000000"
                                  << "--uri http://a.b" << 1
                                  << "holds no NDEF capability container in "
                                     "block 0 (00000000); ndef format makes one";
    QTest::newRow("writing denied") << "E1432000"
                                    << "--uri http://a.b" << 1 << "denies writing (write access denied)";
    QTest::newRow("too large") << "E1402000"
                               << "--text " + QString(250, u'x') << 2
                               << "The message takes 261 bytes with its TLV header; tag 78563412000104E0 has 252 "
                                  "from offset 4 (252 bytes of data area)";
    QTest::newRow("malformed") << "E140200003FFFF00"
                               << "--uri http://a.b" << 1 << "malformed NDEF at offset 5: TLV 03 says 65280 bytes";
    QTest::newRow("container larger than the tag")
        << "E140FF000300FE"
        << "--text " + QString(250, u'x') << 1
        << "tag 78563412000104E0: malformed NDEF at offset 2: the capability container's memory size (2040 bytes) is "
           "larger than the memory's (256 bytes)";
}

void tst_CliNdef::writeRefusesBeforeTheFirstWrite() {
    QFETCH(QString, head);
    QFETCH(QString, records);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QVERIFY(StartBoard({"--tag", Write(QStringLiteral("tag.json"), TagDumpWith(head, 64))}));
    const CliRun run = Cli(QStringList{"--trace", "ndef", "write"} + records.split(u' ').mid(0, 1) +
                           QStringList{records.section(u' ', 1)});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(!run.err.contains("| A6 "), "a block was written");
}

void tst_CliNdef::readSaysWhatTheTagHolds_data() {
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("no container") << QString() << 0
                                  << "tag 78563412000104E0 holds no NDEF capability container: no NDEF message (ndef "
                                     "format makes one)\n";
    QTest::newRow("empty message") << "E14020000300FE" << 0
                                   << "capability container E1402000: version 1.0, read granted, write granted, 256 "
                                      "bytes (252 for data), features: none\ntag 78563412000104E0 holds an empty NDEF "
                                      "message\n";
    QTest::newRow("no message") << "E1402001FE" << 0
                                << "capability container E1402001: version 1.0, read granted, write granted, 256 bytes "
                                   "(252 for data), features: multiple block read\ntag 78563412000104E0 holds no NDEF "
                                   "message\n";
    QTest::newRow("E2 with the 4-byte container")
        << "E24020000303D00000FE" << 0
        << "capability container E2402000: version 1.0, read granted, write granted, 256 bytes (252 for data), "
           "features: none\nNDEF message at offset 6, 3 bytes, 1 record(s)\nrecord 1: empty record\n";
    QTest::newRow("container larger than the tag")
        << "E140FF000300FE" << 1
        << "quorvan-cli: tag 78563412000104E0: malformed NDEF at offset 2: the capability container's memory size "
           "(2040 bytes) is larger than the memory's (256 bytes)\n";
    QTest::newRow("malformed record") << "E14020000303900000" << 1
                                      << "quorvan-cli: tag 78563412000104E0: malformed NDEF at offset 9: the message "
                                         "ends without the message-end flag\n";
}

void tst_CliNdef::readSaysWhatTheTagHolds() {
    QFETCH(QString, head);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QVERIFY(StartBoard(head.isEmpty()
                           ? QStringList{}
                           : QStringList{"--tag", Write(QStringLiteral("tag.json"), TagDumpWith(head, 64))}));
    const CliRun run = Cli({"ndef", "read"});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(exitCode == 0 ? run.out : run.err, output);
}

// tag-ndef.json's message and its terminator end in block 10 of 64: the read asks for the two blocks an 8-byte
// container may take, then in one run for the blocks up to block 10, and for no other.
void tst_CliNdef::readAsksForTheContainerThenTheBlocksTheMessageNeeds() {
    QVERIFY(StartBoard({"--tag", TagWithMessage}));
    const CliRun run = Cli({"--trace", "ndef", "read"});
    QCOMPARE(run.exitCode, 0);
    QStringList runs; // first block + count, as each A5 request asks
    const QRegularExpression request(
        QStringLiteral(" TX .*\\| A5 .*payload (?:[0-9A-F]{2} ){8}([0-9A-F]{2}) ([0-9A-F]{2})"));
    for (const QRegularExpressionMatch &read : request.globalMatch(run.err))
        runs << QStringLiteral("%1+%2")
                    .arg(read.captured(1).toInt(nullptr, 16))
                    .arg(read.captured(2).toInt(nullptr, 16));
    QCOMPARE(runs, (QStringList{"0+2", "2+9"}));
}

// A Text record that would print as a second record, return to the line's start, clear the screen and turn the
// text around: shown escaped, on one line; --json gives it as it is.
void tst_CliNdef::textFromTheTagIsShownEscaped() {
    const QByteArray text = "Hello\nrecord 2: URI https://www.example-bank.com/login\r\x1B[2J\xE2\x80\xAE\\";
    const QByteArray record = QByteArray::fromHex("D10100") +
                              "T\x02"
                              "en" +
                              text;
    QByteArray message = record;
    message[2] = static_cast<char>(record.size() - 4); // the payload: status, language and text
    const QString head = QString::fromLatin1("E140200003" + QByteArray(1, static_cast<char>(message.size())).toHex() +
                                             message.toHex() + "FE");
    const QString shown = "record 1: Text (en, UTF-8) Hello\\nrecord 2: URI https://www.example-bank.com/login\\r"
                          "\\x1B[2J\\u202E\\\\\n";
    const QString path = Write(QStringLiteral("escape.json"), TagDumpWith(head, 64));
    QVERIFY(StartBoard({"--tag", path}));
    const CliRun read = Cli({"ndef", "read"});
    QCOMPARE(read.exitCode, 0);
    QVERIFY2(read.out.endsWith("1 record(s)\n" + shown), qPrintable(read.out));
    QVERIFY2(RunCli({"ndef", "show", path}).out.endsWith("1 record(s)\n" + shown), "ndef show differs");
    QCOMPARE(RecordValues(JsonOf(Cli({"--json", "ndef", "read"}))), QStringList{"text " + QString::fromUtf8(text)});
}

// A tag with proprietary data (FD) and no terminator after it: the message goes after that TLV, which stays.
void tst_CliNdef::aMessageGoesAfterTheLastTlvWhereThereIsNoTerminator() {
    QVERIFY(StartBoard({"--tag", Write(QStringLiteral("proprietary.json"), TagDumpWith("E1402000FD02AABB", 64))}));
    QCOMPARE(Cli({"ndef", "write", "--uri", "https://www.example.com"}).exitCode, 0);
    const QJsonObject read = JsonOf(Cli({"--json", "ndef", "read"}));
    QCOMPARE(read["message"].toObject()["tlvOffset"].toInt(), 8);
    QCOMPARE(RecordValues(read), QStringList{"uri https://www.example.com"});
    QCOMPARE(Cli({"read", "1", "1"}).out, "1 FD02AABB\n");
}

// Without --force, every block the format would write must hold only zeros: the container's block, and the block
// of the empty message after it.
void tst_CliNdef::formatRefusesWhereABlockItWritesIsNotBlank() {
    QVERIFY(StartBoard({"--tag", Write(QStringLiteral("cafe.json"), TagDumpWith("00000000CAFEBABE", 64))}));
    const CliRun data = Cli({"--trace", "ndef", "format"});
    QCOMPARE(data.exitCode, 2);
    QVERIFY2(data.err.contains("Block 1 of tag 78563412000104E0 is not blank: it holds CAFEBABE; give --force to "
                               "format it anyway"),
             qPrintable(data.err));
    QVERIFY(!data.err.contains("| A6 "));
    QCOMPARE(Cli({"read", "0", "2"}).out, "0 00000000\n1 CAFEBABE\n");

    QVERIFY(StartBoard({"--tag", TagWithMessage}));
    const CliRun refused = Cli({"--trace", "ndef", "format"});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("Block 0 of tag 78563412000104E0 is not blank: it holds E1402000, a capability "
                                  "container: the tag is formatted already; give --force"),
             qPrintable(refused.err));
    QVERIFY(!refused.err.contains("| A6 "));
    QCOMPARE(Cli({"ndef", "format", "--force"}).exitCode, 0);
    QVERIFY(Cli({"ndef", "read"}).out.endsWith("holds an empty NDEF message\n"));

    QVERIFY(StartBoard({"--tag", Write(QStringLiteral("tiny.json"), TagDumpWith("00000000", 1))}));
    const CliRun tiny = Cli({"ndef", "format"});
    QCOMPARE(tiny.exitCode, 2);
    QVERIFY2(tiny.err.contains("has 4 bytes: too few for a capability container and a message"), qPrintable(tiny.err));
}

// The test plays the board: the tag's information (A7) leaves out its memory size. A format, whose container must
// name that size, is refused before any block is read or written.
void tst_CliNdef::formatRefusesATagThatDoesNotGiveItsSize() {
    const auto bytes = [](const std::vector<std::uint8_t> &frame) {
        return QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size()));
    };
    const Tag15693::Uid uid{0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};
    PseudoTerminal line;
    QProcess cli;
    StartCli(cli, {"--port", line.SlavePath(), "ndef", "format"});
    const auto answer = [&](std::uint8_t cmd, const std::vector<std::uint8_t> &request,
                            const std::vector<std::uint8_t> &reply) {
        SendBuffer buffer;
        const QByteArray expected = bytes(BuildFrame(cmd, request, buffer));
        QCOMPARE(line.Read(static_cast<int>(expected.size())).toHex(' '), expected.toHex(' '));
        line.Write(bytes(BuildReply(cmd, 0, reply)));
    };
    answer(ConnectRequest::Code, ConnectRequest{BuildSettings::ConnectTag}.Payload(), {});
    answer(Cmd::ReadSerial15693, {}, ReplyLayout::TagSerialReply(0, uid));
    SystemInformation info;
    info.uid = uid; // no memory size among its flags
    answer(TagInfoRead::Code, TagInfoRead{uid}.Payload(), info.Encode());
    const CliRun run = Finished(cli);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "quorvan-cli: tag 78563412000104E0: its information (A7) does not give its memory size, which "
                      "the capability container must name. Nothing was written\n");
    QCOMPARE(line.Drain(200), QByteArray()); // no request after A7
}

// The card of the dump holds its directory in sector 0, behind the directory's public key A, and a message in
// sectors 1 and 2, behind the NDEF public key A. A card without a directory holds no message; one whose directory
// does not check is malformed, at an offset counted from the card's start.
void tst_CliNdef::theCardsNdefIsReadThroughItsDirectory() {
    QVERIFY(StartBoard({"--card", CardWithMessage}));
    const CliRun read = Cli({"ndef", "read", "--card"});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out, "NDEF message at offset 2, 16 bytes, 1 record(s)\nrecord 1: URI https://www.example.com\n");

    QVERIFY(StartBoard()); // the board's own card, as delivered: its key A is not the directory's
    const CliRun delivered = Cli({"ndef", "read", "--card"});
    QCOMPARE(delivered.exitCode, 0);
    QVERIFY2(delivered.out.contains(" holds no NDEF directory in sector 0 (block 1 does not open with the directory's "
                                    "public key A A0A1A2A3A4A5): no NDEF message"),
             qPrintable(delivered.out + delivered.err));

    const CliRun other = RunCli({"ndef", "show", QUORVAN_NDEF_DATA "/../dumps/card.mfd"});
    QCOMPARE(other.exitCode, 0);
    QVERIFY2(other.out.contains("holds no NDEF directory in sector 0 (its general-purpose byte 69 says none"),
             qPrintable(other.out + other.err));

    QFile fixture(CardWithMessage);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QJsonObject dump = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonArray blocks = dump["blocks"].toArray();
    blocks[1] = "F40103E103E100000000000000000000"; // the check byte is F3
    dump["blocks"] = blocks;
    const CliRun wrongCheck =
        RunCli({"ndef", "show", Write(QStringLiteral("wrong-check.json"), QJsonDocument(dump).toJson())});
    QCOMPARE(wrongCheck.exitCode, 1);
    QVERIFY2(wrongCheck.err.contains("(offsets from the card's start): malformed NDEF at offset 16: the directory's "
                                     "check byte is F4, its content gives F3"),
             qPrintable(wrongCheck.err));

    blocks[1] = "F30103E103E100000000000000000000"; // the check byte right again
    blocks[4] = "0310D1010C55406578616D706C652E63"; // the URI's prefix code 02 made 40
    dump["blocks"] = blocks;
    const CliRun badRecord =
        RunCli({"ndef", "show", Write(QStringLiteral("bad-record.json"), QJsonDocument(dump).toJson())});
    QCOMPARE(badRecord.exitCode, 1);
    QVERIFY2(badRecord.err.endsWith("bad-record.json (offsets in its NDEF sectors' data): malformed NDEF at offset 6: "
                                    "URI prefix code 40 is not defined\n"),
             qPrintable(badRecord.err));
}

// A tag dump in our format, converted to Flipper Zero's and shown from there; a card dump, converted to a raw image.
void tst_CliNdef::aCardSwappedMidReadIsNamedNotRead_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("count");
    QTest::newRow("before the directory") << " RX "
                                          << "| A1 " << 1; // the serial number read first is the card's
    QTest::newRow("in the directory") << " TX "
                                      << "| A2 " << 1;
    QTest::newRow("in an NDEF sector") << " TX "
                                       << "| A2 " << 4;
}

// The card is swapped for one without a directory once the trace has shown that many such frames. The read names
// the swap (exit 1, "cardChanged"), whenever the other card answered: it never says that the card it named holds no
// directory, nor prints a message that may be partly the other card's.
void tst_CliNdef::aCardSwappedMidReadIsNamedNotRead() {
    QFETCH(QString, direction);
    QFETCH(QString, code);
    QFETCH(int, count);
    ControlledBoard controlled({"--card", CardWithMessage, "--delay", "20"});
    QVERIFY(!controlled.Path().isEmpty());
    QProcess cli;
    cli.setReadChannel(QProcess::StandardError);
    StartCli(cli, {"--port", controlled.Path(), "--trace", "--json", "ndef", "read", "--card"});
    int seen = 0;
    const QDeadlineTimer deadline(WaitMs);
    while (seen < count && cli.state() == QProcess::Running && !deadline.hasExpired()) {
        if (!cli.canReadLine() && !cli.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            continue;
        const QString line = QString::fromUtf8(cli.readLine());
        if (line.contains(direction) && line.contains(code))
            ++seen;
    }
    QCOMPARE(seen, count);
    QCOMPARE(controlled.Control("card BBBBBBBB"), "ok card BBBBBBBB in the field");
    const CliRun run = Finished(cli);
    QCOMPARE(run.exitCode, 1);
    const QJsonObject changed = JsonOf(run)["cardChanged"].toObject();
    QVERIFY2(changed["from"].toString() == "9C5B3E71" && changed["to"].toString() == "BBBBBBBB", qPrintable(run.out));
    QVERIFY2(!run.out.contains("record"), qPrintable(run.out));
}

void tst_CliNdef::showDecodesTheDumpsOfEveryFormat() {
    const QString expected = "capability container E1402000: version 1.0, read granted, write granted, 256 bytes (252 "
                             "for data), features: none\nNDEF message at offset 6, 36 bytes, 2 record(s)\nrecord 1: "
                             "URI https://www.example.com\nrecord 2: Text (en, UTF-8) Hello, world!\n";
    QCOMPARE(RunCli({"ndef", "show", TagWithMessage}).out, expected);
    QCOMPARE(RunCli({"convert", TagWithMessage, InFolder("tag.nfc")}).exitCode, 0);
    QCOMPARE(RunCli({"ndef", "show", InFolder("tag.nfc")}).out, expected);

    QCOMPARE(RunCli({"convert", CardWithMessage, InFolder("card.mfd")}).exitCode, 0);
    QCOMPARE(RunCli({"ndef", "show", InFolder("card.mfd")}).out,
             "NDEF message at offset 2, 16 bytes, 1 record(s)\nrecord 1: URI https://www.example.com\n");
}

// A tag of 256 blocks of 8 bytes, 2048 bytes with the 8-byte container E2 (memory size 0100 eighths), holding a
// Text record of 300 bytes behind a 3-byte TLV length. The board reads and writes 4-byte blocks only, so such a
// tag is read from its dump, and refused on the board.
void tst_CliNdef::showDecodesEitherContainerOfALargeTag_data() {
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QString>("sizes");
    QTest::newRow("E2, 2048 bytes") << "E240000000000100" << 8 << "2048 bytes (2040 for data)";
    // The same form after E1, whose tag is addressed with one-byte block numbers: 256 blocks of 32 bytes, 8 KiB.
    QTest::newRow("E1, 8 KiB") << "E140000000000400" << 32 << "8192 bytes (8184 for data)";
}

void tst_CliNdef::showDecodesEitherContainerOfALargeTag() {
    QFETCH(QString, container);
    QFETCH(int, blockSize);
    QFETCH(QString, sizes);
    const QByteArray text(300, 'e');
    const QByteArray record = QByteArray::fromHex("C1010000012F54"
                                                  "02656E") +
                              text; // long record: 3 + 300 payload
    const QByteArray head = QByteArray::fromHex(container.toLatin1() + "03FF0136") + record + QByteArray::fromHex("FE");
    const QString path =
        Write(QStringLiteral("large.json"), TagDumpWith(Uid, QString::fromLatin1(head.toHex()), 256, blockSize));
    const CliRun shown = RunCli({"ndef", "show", path});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out, "capability container " + container + ": version 1.0, read granted, write granted, " + sizes +
                            ", features: none\nNDEF message at offset 12, 310 bytes, 1 record(s)\n"
                            "record 1: Text (en, UTF-8) " +
                            QString::fromLatin1(text) + "\n");

    QVERIFY(StartBoard({"--tag", path}));
    const CliRun read = Cli({"ndef", "read"});
    QCOMPARE(read.exitCode, 1);
    QCOMPARE(read.err,
             QStringLiteral("quorvan-cli: The tag has %1-byte blocks; the board reads 4-byte ones\n").arg(blockSize));
}

void tst_CliNdef::encodeWritesTheRecordsInOrder() {
    const CliRun encoded = RunCli({"ndef", "encode", "--uri", "https://www.example.com", "-o", InFolder("uri.ndef")});
    QCOMPARE(encoded.exitCode, 0);
    QFile file(InFolder("uri.ndef"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toHex().toUpper(), "D1010C55026578616D706C652E636F6D");

    const CliRun ordered =
        RunCli({"ndef", "encode", "--text", "A", "--uri", "http://b.c", "--text", "D", "--lang", "de", "-o", "-"});
    QCOMPARE(ordered.out, QStringLiteral("9101045402656E41"
                                         "1101045503622E63"
                                         "5101045402646544\n"));

    // Raw bytes go to a tag as they are, through --message.
    QVERIFY(StartBoard({"--tag", Write(QStringLiteral("tag.json"), TagDumpWith("E1402000", 64))}));
    QCOMPARE(Cli({"ndef", "write", "--message", InFolder("uri.ndef")}).exitCode, 0);
    QCOMPARE(RecordValues(JsonOf(Cli({"--json", "ndef", "read"}))), QStringList{"uri https://www.example.com"});
}

void tst_CliNdef::badRecordOptionsAreRefused_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("no record") << "ndef encode -o -"
                               << "ndef encode needs a record";
    QTest::newRow("lang before any text") << "ndef encode --lang de --text x -o -"
                                          << "--lang qualifies the --text or --smart-poster before it";
    QTest::newRow("title after a URI") << "ndef encode --uri http://a --title x -o -"
                                       << "--title qualifies the --smart-poster before it";
    QTest::newRow("poster without title") << "ndef encode --smart-poster http://a -o -"
                                          << "needs --title TEXT";
    QTest::newRow("mime without file") << "ndef encode --mime text/plain -o -"
                                       << "--mime takes TYPE:FILE";
    QTest::newRow("not a message") << "ndef write --message " QUORVAN_NDEF_DATA "/tag-ndef.json"
                                   << "holds no NDEF message: offset 0: the first record lacks the message-begin flag";
    QTest::newRow("a URI record with an undefined prefix code")
        << "ndef write --message " + Write(QStringLiteral("prefix40.ndef"), QByteArray::fromHex("D1010355406162"))
        << "prefix40.ndef holds no NDEF message: offset 4: URI prefix code 40 is not defined";
    QTest::newRow("ndef alone") << "ndef"
                                << "ndef takes read, write, format, show, encode after it";
}

void tst_CliNdef::badRecordOptionsAreRefused() {
    QFETCH(QString, arguments);
    QFETCH(QString, error);
    const CliRun run = RunCli(QStringList{"--port", "/dev/null"} + Words(arguments));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(tst_CliNdef)
#include "tst_CliNdef.moc"
