// quorvan-cli end to end against quorvan-board on a pseudo-terminal: each command's main path, the exit
// code of each class of failure, dump and restore, and batches.
#include "CliSupport.h"
#include "DocTables.h"
#include "PtyBoard.h"

#include "BuildSettings.h"
#include "operations/ExitCodes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// In the order the bytes have on the line, with E0 last. Flipper files show the same identifier
// the other way round, as E0 04 01 00 12 34 56 78.
const QString Uid = QStringLiteral("78563412000104E0");
// The blank at the end lets the option be joined to further arguments before Words splits the
// text.
const QString KeyOption = QStringLiteral("--key 5C1E8A3B72D4 ");

// There is no quoting here: an argument with a blank inside would be split in two. An empty text
// gives no words, so optional parts of a command line can simply be empty.
QStringList Words(const QString &text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

// What the virtual board's tag holds at start: block n is the byte n four times.
QString FreshBlocks(int first, int count) {
    QString lines;
    // Block 33 gives the line "33 21212121": the number is decimal, the byte is hexadecimal with
    // two digits, repeated four times.
    for (int block = first; block < first + count; ++block)
        lines += QStringLiteral("%1 %2\n").arg(block).arg(
            QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper().repeated(4));
    return lines;
}

// A file that cannot be opened reads as empty. The before-and-after comparison in
// refusesToOverwriteOrRestoreWrongDumps relies on this for the row whose file does not exist.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ends the whole test run on an incomplete write, since the rows after it would test a file other
// than the one described. The file is closed, and so flushed, when the function returns, before a
// command can read it.
void WriteFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What card-restore writes of a card dump taken with the delivery key: every block but the maker's and the trailers.
constexpr int DataBlocksBeyondBlock0 = 64 - 1 - 16;
} // namespace

// The tests share one board object and one temporary folder. RunAgainstBoard starts the board
// anew, while a plain RunCli with board.path() goes on with the running one, so a test can change
// the tag in one command and look at it in the next. Files stay in the folder from row to row,
// which is why tests remove a file before a command that must not find it.
class tst_CliCommands : public QObject {
    Q_OBJECT

private slots:
    void mainPaths_data();
    void mainPaths();
    void failures_data();
    void failures();
    void dumpChangeRestoreDumpRoundTrip_data();
    void dumpChangeRestoreDumpRoundTrip();
    void refusesToOverwriteOrRestoreWrongDumps_data();
    void refusesToOverwriteOrRestoreWrongDumps();
    void restoreSaysWhatItCannotWrite_data();
    void restoreSaysWhatItCannotWrite();
    void stoppedRestoreSaysWhatWasVerified_data();
    void stoppedRestoreSaysWhatWasVerified();
    void batchRunsLinesOverOneConnection_data();
    void batchRunsLinesOverOneConnection();
    void cardDumpMarksUnreadableBlocks();
    void convertKeepsTheDumpAndRefusesToOverwrite();
    void convertWritesOnlyWhatTheNameReads_data();
    void convertWritesOnlyWhatTheNameReads();
    void cardRestoreWritesAndVerifies_data();
    void cardRestoreWritesAndVerifies();
    void cardRestoreFromProxmarkDump();
    void cardRestoreStoppedSaysWhatWasVerified();
    void cardRestoreRefusesBadFilesBeforeThePort_data();
    void cardRestoreRefusesBadFilesBeforeThePort();
    void dumpsRefuseTheirOutputBeforeThePort_data();
    void dumpsRefuseTheirOutputBeforeThePort();
    void unknownKeyAIsNeverWritten_data();
    void unknownKeyAIsNeverWritten();
    void unknownKeyAIsNotCarriedOn();
    void keyFromEnvironment();
    void versionAndHelp();
    void exitCodesDocumentedAsHelpTellsThem();
    void commandsDocumentedAsHelpListsThem();

private:
    // Starts a fresh board with the given options and runs the command line against it.
    CliRun RunAgainstBoard(const QStringList &boardOptions, const QString &arguments, const QByteArray &input = {});
    // The arguments after the board's port, unless they name a port of their own: one command takes one port.
    QStringList OnBoard(const QString &arguments) const;
    QString InFolder(const QString &name) const { return folder.filePath(name); }

    PtyBoard board;
    QTemporaryDir folder;
};

CliRun tst_CliCommands::RunAgainstBoard(const QStringList &boardOptions, const QString &arguments,
                                        const QByteArray &input) {
    // The running board is stopped first, so the new one gets its own options and none of the
    // blocks that earlier commands wrote.
    board.stop();
    if (!board.start(boardOptions))
        qFatal("%s", qPrintable(board.errorString()));
    return RunCli(OnBoard(arguments), input);
}

// Only the very first word is looked at, so a row that names its own port must begin with --port.
QStringList tst_CliCommands::OnBoard(const QString &arguments) const {
    const QStringList words = Words(arguments);
    return words.value(0) == QLatin1String("--port") ? words
                                                     : QStringList{QStringLiteral("--port"), board.path()} + words;
}

void tst_CliCommands::mainPaths_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected"); // the whole standard output
    QTest::newRow("connect") << "connect"
                             << "connected\n";
    QTest::newRow("connect without the handshake first") << "--no-connect connect"
                                                         << "connected\n";
    QTest::newRow("serial") << "serial" << Uid + u'\n';
    QTest::newRow("card-serial") << "card-serial"
                                 << "9C5B3E71\n";
    // The first line is the raw reply and the others take it apart: flags 0F, eight identifier
    // bytes, DSFID 00, AFI 00, then 3F, 03 and 01. The count and the size are sent less one, so 3F
    // means 64 blocks and 03 means 4 bytes.
    QTest::newRow("info names each field")
        << "info"
        << "0F78563412000104E000003F0301\nflags:           0F\nidentifier:      78563412000104E0\n"
           "DSFID:           00\nAFI:             00\nblock count:     64\nblock size:      4\nIC reference:    01\n";
    QTest::newRow("read three") << "read 2 3" << FreshBlocks(2, 3);
    // The output has to run on from one request's blocks to the other's with no gap, repetition or
    // extra line.
    QTest::newRow("read all 64 in two requests") << "read 0 64" << FreshBlocks(0, 64);
    QTest::newRow("read with a lower-case uid") << "read --uid 78563412000104e0 63" << FreshBlocks(63, 1);
    // Digits of either case are accepted as data, and --verify changes the closing words from
    // "written" to "written and verified".
    QTest::newRow("write and verify") << "write --verify 5 DeadBeef"
                                      << "block 5 written and verified\n";
    QTest::newRow("card-read") << "card-read " + KeyOption + "1 2"
                               << "00000000000000000000000000000000\n";
    // Block 0 starts with the card's serial number 9C5B3E71, followed by 88, the XOR of those four
    // bytes.
    QTest::newRow("card-read with key B") << "card-read --key-type b " + KeyOption + "0 0"
                                          << "9C5B3E71880804006263646566676869\n";
    QTest::newRow("card-write") << "card-write " + KeyOption + "1 2 00112233445566778899aabbccddeeff"
                                << "sector 1 block 2 written\n";
    QTest::newRow("json") << "--json serial"
                          << "{\"command\":\"serial\",\"ok\":true,\"uid\":\"78563412000104E0\"}\n";
    QTest::newRow("at 57600 baud") << "--baud 57600 serial" << Uid + u'\n';
    // The program's options may follow the command's name; a value of the command's own option stays its value.
    QTest::newRow("json after the command") << "serial --json"
                                            << "{\"command\":\"serial\",\"ok\":true,\"uid\":\"78563412000104E0\"}\n";
    QTest::newRow("json after a two-word command") << "ndef encode --uri http://a.b -o - --json"
                                                   << "{\"command\":\"ndef encode\",\"file\":\"-\",\"message\":"
                                                      "\"D101045503612E62\",\"ok\":true}\n";
    // Here --json is the text to encode and must not switch the output to JSON. The payload is 09
    // bytes long: the byte 02 for the language code's length, "en", and the six characters of
    // "--json".
    QTest::newRow("an option's value like a program option") << "ndef encode --text --json -o -"
                                                             << "D101095402656E2D2D6A736F6E\n";
}

void tst_CliCommands::mainPaths() {
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    const CliRun run = RunAgainstBoard({}, arguments);
    // Checked first, so that a command that fails shows its own error message in the test's
    // output.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, expected);
    QCOMPARE(run.exitCode, 0);
}

// Exit code 1 stands for a refusal by the board and 2 for a command line that is turned down; 3 is
// a port that cannot be opened, 4 a missing reply and 5 a damaged one. Each message is only a part
// of what the command must print.
void tst_CliCommands::failures_data() {
    QTest::addColumn<QStringList>("boardOptions");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // part of the error text
    const QStringList plain;
    // Rows that wait for a reply that never comes in good order take 300 ms a wait, and the number
    // reappears in their messages.
    const QString quick = QStringLiteral("--timeout 300 ");
    QTest::newRow("refused: wrong key, the board's status byte without a meaning of ours")
        << plain << "card-read --key 000000000000 1 0" << 1 << "A2 (card read) with status 0x05\n";
    QTest::newRow("refused: no such tag") << plain << "read --uid 1111111111111111 0" << 1 << "status 0x07";
    // With --force the request does go out, so this refusal is the board's own and gives 1. The
    // same command without --force, further down, is stopped by the CLI and gives 2.
    QTest::newRow("refused: maker's block") << plain << "card-write --force " + KeyOption + "0 0 " + QString(32, u'0')
                                            << 1 << "status 0x08. Block 0 was not written";
    QTest::newRow("unknown command") << plain << "erase" << 2 << "Unknown command 'erase'";
    QTest::newRow("odd-length hex") << plain << "write 5 ABC" << 2 << "DATA must be";
    QTest::newRow("not hex") << plain << "read --uid 78563412000104EG 0" << 2 << "--uid must be";
    // A block number is one byte on the line, so 256 is turned down by the CLI with 2. Block 64
    // fits the byte and is sent; there the board refuses, with 1, because its tag ends at 63.
    QTest::newRow("block out of range") << plain << "read 256" << 2 << "FIRST must be a whole number from 0 to 255";
    QTest::newRow("block past the tag's end") << plain << "read 64" << 1 << "A5 (tag read) with status 0x06";
    // Starting at 250, six blocks reach 255, the last number a byte can hold, so the allowed count
    // depends on FIRST.
    QTest::newRow("run past the last block")
        << plain << "read 250 10" << 2 << "COUNT must be a whole number from 1 to 6";
    QTest::newRow("speed the board has not") << plain << "--baud 1200 serial" << 2 << "--baud takes";
    // An option given after the command's name must meet the same check as one given before it.
    QTest::newRow("speed after the command") << plain << "serial -b 1200" << 2 << "--baud takes";
    QTest::newRow("speed 0 names the four")
        << plain << "--baud 0 serial" << 2 << "--baud takes 4800, 9600, 19200 or 57600, not '0'";
    QTest::newRow("missing argument") << plain << "write 5" << 2 << "Usage: write";
    QTest::newRow("sector trailer without --force")
        << plain << "card-write " + KeyOption + "2 3 " + QString(32, u'0') << 2
        << "Sector 2 block 3 is the sector trailer, which holds the keys: a wrong one can lock the sector for good; "
           "give --force to write it";
    QTest::newRow("block 0 without --force") << plain << "card-write " + KeyOption + "0 0 " + QString(32, u'0') << 2
                                             << "Sector 0 block 0 is the maker's block; give --force to write it";
    QTest::newRow("card command without a key")
        << plain << "card-read 1 1" << 2 << "card-read needs --key HEX or the key in QUORVAN_KEY";
    // This row begins with --port, so OnBoard leaves it alone and the running board is not used.
    QTest::newRow("missing port") << plain << "--port /dev/quorvan-none serial" << 3
                                  << "Cannot open /dev/quorvan-none: there is no such serial device";
    // Only A4 stays unanswered. The handshake A0 still succeeds, so the timeout falls on the
    // command itself; the next row silences the handshake instead.
    QTest::newRow("silent board") << QStringList{"--silent", "A4"} << quick + "serial" << 4
                                  << "No reply to A4 (tag serial) within 300 ms";
    QTest::newRow("silent to the handshake")
        << QStringList{"--silent", "A0"} << quick + "serial" << 4 << "No reply to A0";
    QTest::newRow("damaged replies") << QStringList{"--corrupt", "A4"} << quick + "serial" << 5 << "arrived damaged";
    // A write request that went out without a good reply may have taken effect; an acknowledged one is written.
    QTest::newRow("damaged reply in a write")
        << QStringList{"--corrupt", "A6"} << quick + "write 1 00000000" << 5
        << "within 300 ms. Block 1 may be written: its request went out without a good reply";
    // The message counts blocks over the whole card: sector 1 block 2 is 1 * 4 + 2 = 6.
    QTest::newRow("unanswered card write")
        << QStringList{"--silent", "A3"} << quick + "card-write " + KeyOption + "1 2 " + QString(32, u'0') << 4
        << "No reply to A3 (card write) within 300 ms. Block 6 may be written: its request went out without a good "
           "reply";
    // The write A6 is acknowledged and only the read-back A5 stays silent, so the block is
    // reported as written, not as possibly written.
    QTest::newRow("unanswered read-back of a write")
        << QStringList{"--silent", "A5"} << quick + "write --verify 1 00000000" << 4
        << "No reply to A5 (tag read) within 300 ms. Block 1 was written and not verified";
}

void tst_CliCommands::failures() {
    QFETCH(QStringList, boardOptions);
    QFETCH(QString, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const CliRun run = RunAgainstBoard(boardOptions, arguments);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A failed command prints nothing on standard output; its message is found on the error stream
    // alone.
    QCOMPARE(run.out, QString());
    QCOMPARE(run.exitCode, exitCode);

    // The same failure as JSON: an object with "ok": false and the exit code, on standard output.
    const CliRun json = RunCli(QStringList{QStringLiteral("--json")} + OnBoard(arguments));
    // The second run goes to the same board, started with the same options, so the failure has to
    // repeat itself in full.
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(object.value(QStringLiteral("ok")), QJsonValue(false));
    // A missing member would read as 0, which no row expects, so its absence fails the test too.
    QCOMPARE(object.value(QStringLiteral("exit")).toInt(), exitCode);
    // One row's message ends with the line break of the error stream, which the JSON text does not
    // carry, hence the trimming.
    QVERIFY(object.value(QStringLiteral("error")).toString().contains(message.trimmed()));
    QCOMPARE(json.exitCode, exitCode);
    // These rows write a single block, so exactly one may be in doubt.
    if (message.contains(QLatin1String("may be written")))
        QCOMPARE(object.value(QStringLiteral("mayBeWritten")).toArray().size(), 1);
}

// The suffix alone chooses the format, both when the dump is written and when restore reads it.
void tst_CliCommands::dumpChangeRestoreDumpRoundTrip_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("json") << ".json";
    QTest::newRow("bin") << ".bin";
    QTest::newRow("Flipper, whose identifier restore checks in wire order") << ".nfc";
}

void tst_CliCommands::dumpChangeRestoreDumpRoundTrip() {
    QFETCH(QString, suffix);
    const QString before = InFolder(QStringLiteral("before") + suffix);
    const QString after = InFolder(QStringLiteral("after") + suffix);

    QCOMPARE(RunAgainstBoard({}, QStringLiteral("dump -o ") + before).exitCode, 0);
    // All three writes go to the board that was just dumped, at the first block, the last one and
    // one between.
    const CliRun changed = RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("batch")},
                                  "write 0 FFFFFFFF\nwrite 33 12345678\nwrite 63 00000000\n");
    QCOMPARE(changed.exitCode, 0);
    // Shows that the change took hold; without this, a restore that did nothing could pass.
    QCOMPARE(RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("read"), QStringLiteral("33")}).out,
             QStringLiteral("33 12345678\n"));

    const CliRun restored = RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("restore"), before});
    QCOMPARE(restored.err, QString());
    QCOMPARE(restored.exitCode, 0);
    QCOMPARE(
        RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("dump"), QStringLiteral("-o"), after}).exitCode,
        0);
    // Equal files show two things at once: the tag holds its former content again, and dumping the
    // same tag twice gives the same bytes.
    QCOMPARE(ReadFile(after), ReadFile(before));
    // The raw format is nothing but the blocks in order, 64 times 4 bytes, with no header.
    if (suffix == QLatin1String(".bin"))
        QCOMPARE(ReadFile(before).size(), 64 * 4);
    // The members checked below exist only in the JSON format.
    if (suffix != QLatin1String(".json"))
        return;
    const QJsonObject dump = QJsonDocument::fromJson(ReadFile(before)).object();
    QCOMPARE(dump.value(QStringLiteral("format")).toString(), QStringLiteral("quorvan-tag-dump"));
    QCOMPARE(dump.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(dump.value(QStringLiteral("uid")).toString(), Uid);
    QCOMPARE(dump.value(QStringLiteral("blockCount")).toInt(), 64);
    // Block 33 holds its own number, 21 in hexadecimal, four times.
    QCOMPARE(dump.value(QStringLiteral("blocks")).toArray().at(33).toString(), QStringLiteral("21212121"));
}

void tst_CliCommands::refusesToOverwriteOrRestoreWrongDumps_data() {
    QTest::addColumn<QString>("content"); // of the dump file; empty: the board's own dump
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("message");
    // The places are filled by chained arg calls in the order identifier, block count, blocks.
    // Count and list are separate so that rows can make them disagree.
    const QString good =
        QStringLiteral(R"({"format":"quorvan-tag-dump","version":1,"uid":"%1","dsfid":"00",)"
                       R"("afi":"00","icReference":"01","blockSize":4,"blockCount":%2,"blocks":[%3]})");
    // Gives the inside of the "blocks" array: the same block as quoted text, count times, with
    // commas between.
    const auto blocks = [](int count, const QString &block) {
        return QStringList(count, QStringLiteral("\"%1\"").arg(block)).join(u',');
    };
    QTest::newRow("existing file") << ""
                                   << "dump -o %1"
                                   << "exists already";
    QTest::newRow("another tag") << good.arg(QStringLiteral("1111111111111111")).arg(64).arg(blocks(64, "00000000"))
                                 << "restore %1"
                                 << "taken from tag 1111111111111111";
    // This file agrees with itself, 63 counted and 63 listed, and is refused only because the tag
    // has 64. The next row counts 64 and lists 63, so it is refused for what it says about itself.
    QTest::newRow("too few blocks") << good.arg(Uid).arg(63).arg(blocks(63, "00000000")) << "restore %1"
                                    << "holds 63 blocks of 4 bytes; the tag has 64";
    QTest::newRow("count disagrees") << good.arg(Uid).arg(64).arg(blocks(63, "00000000")) << "restore %1"
                                     << "\"blocks\" holds 63 blocks";
    // The list is counted from 0, so the faulty 64th block is named as blocks[63].
    QTest::newRow("bad hex in a block") << good.arg(Uid).arg(64).arg(blocks(63, "00000000") + ",\"0000000G\"")
                                        << "restore %1"
                                        << "\"blocks[63]\" must be";
    QTest::newRow("not JSON") << "{\"format\":"
                              << "restore %1"
                              << "not usable";
    // Cutting off the closing brace leaves the object open, so a second "blocks" member can be
    // added after the first.
    QTest::newRow("a member twice: which holds is not clear")
        << good.arg(Uid).arg(64).arg(blocks(64, "00000000")).chopped(1) + ",\"blocks\":[" + blocks(64, "FFFFFFFF") +
               "]}"
        << "restore %1"
        << "\"blocks\" appears twice";
    QTest::newRow("a member twice, one name escaped")
        << good.arg(QStringLiteral("1111111111111111")).arg(64).arg(blocks(64, "00000000")).chopped(1) +
               ",\"u\\u0069d\":\"" + Uid + "\"}"
        << "restore %1"
        << "\"uid\" appears twice";
    // The text "1" must not pass for the number 1, although it looks like the right version.
    QTest::newRow("version as text") << R"({"format":"quorvan-tag-dump","version":"1"})"
                                     << "restore %1"
                                     << "\"version\" must be a number";
    QTest::newRow("unknown version") << R"({"format":"quorvan-tag-dump","version":7})"
                                     << "restore %1"
                                     << "version 7";
    QTest::newRow("missing file") << "-"
                                  << "restore %1"
                                  << "Cannot read";
}

// Nothing is written when the file cannot be used, and an existing file is never overwritten unasked.
void tst_CliCommands::refusesToOverwriteOrRestoreWrongDumps() {
    QFETCH(QString, content);
    QFETCH(QString, arguments);
    QFETCH(QString, message);
    const QString path = InFolder(QStringLiteral("refused.json"));
    // The rows share one path, and the file left by the row before would change what this one
    // tests.
    QFile::remove(path);
    // Three cases: empty content lets the CLI make the file with a dump of its own, "-" leaves the
    // path without a file, and anything else is written as given.
    if (content.isEmpty())
        QCOMPARE(RunAgainstBoard({}, QStringLiteral("dump -o ") + path).exitCode, 0);
    else if (content != QLatin1String("-")) {
        // The file object ends with this block, which closes the file before the command opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    const QByteArray kept = ReadFile(path);
    // The identifier is given along with the command, so a dump of another tag is refused by
    // comparing the two.
    const CliRun run = RunAgainstBoard({}, arguments.arg(path) + QStringLiteral(" --uid ") + Uid);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(run.exitCode, 2);
    // Holds for all rows: the refused dump must leave the file that is there untouched, and a
    // refused restore must not change its input.
    QCOMPARE(ReadFile(path), kept);
    QCOMPARE(RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("read"), QStringLiteral("0")}).out,
             FreshBlocks(0, 1));
}

void tst_CliCommands::restoreSaysWhatItCannotWrite_data() {
    QTest::addColumn<QString>("members");   // of the dump besides its format and version
    QTest::addColumn<bool>("boardHoldsIt"); // the board starts with the dump's tag
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // part of what the command printed
    // This first arg call fills in the identifier and leaves the places numbered 2 to 4 open. Each
    // row then fills those with its DSFID, AFI and blocks.
    const QString tag = QStringLiteral(R"("uid":"%1","dsfid":"%2","afi":"%3","icReference":"01","blockSize":4,)"
                                       R"("blockCount":64,"blocks":[%4])")
                            .arg(Uid);
    const QString blocks = QStringList(64, QStringLiteral("\"00000000\"")).join(u',');
    // The board starts with this same tag, so identifier, block count and block size all agree
    // with the dump. Only the length of a block is left as a ground for refusing.
    QTest::newRow("blocks of 8 bytes: nothing is written")
        << QStringLiteral(R"("uid":"%1","blockSize":8,"blockCount":4,"blocks":[%2])")
               .arg(Uid, QStringList(4, QStringLiteral("\"0011223344556677\"")).join(u','))
        << true << 2 << "holds blocks of 8 bytes; the board writes blocks of 4";
    QTest::newRow("the tag's own DSFID and AFI") << tag.arg("00", "00", blocks) << false << 0 << "and verified\n";
    // The blocks are restored and verified first, and the exit code is 1 only because something of
    // the dump was left out.
    QTest::newRow("another DSFID and AFI")
        << tag.arg("05", "07", blocks) << false << 1
        << "and verified\nNot restored, as the board has no request to set them: DSFID 05, AFI 07\n";
    // The lock text has two digits for each block: 00 00 01 01 00 covers blocks 0 to 4 and locks 2
    // and 3, and 59 more zeros make up the 64. The AFI's lock is false, so the message must not
    // name it.
    QTest::newRow("lock bits") << tag.arg("00", "00", blocks) +
                                      QStringLiteral(R"(,"locks":{"dsfid":true,"afi":false,"blocks":"%1"})")
                                          .arg(QStringLiteral("0000010100") + QStringLiteral("00").repeated(59))
                               << false << 1 << "set them: the DSFID's lock, the lock of blocks 2-3\n";
}

// The board writes blocks of 4 bytes and nothing else: a dump that holds more is refused before any write, or the
// restore says what it left as it was.
void tst_CliCommands::restoreSaysWhatItCannotWrite() {
    QFETCH(QString, members);
    QFETCH(bool, boardHoldsIt);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString path = InFolder(QStringLiteral("unwritable.json"));
    WriteFile(path, R"({"format":"quorvan-tag-dump","version":1,)" + members.toUtf8() + '}');
    const QStringList boardOptions = boardHoldsIt ? QStringList{QStringLiteral("--tag"), path} : QStringList{};
    // Tracing puts the requests on the error stream, which is what lets the last check below look
    // for a write.
    const CliRun run = RunAgainstBoard(boardOptions, QStringLiteral("--trace restore ") + path);
    QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
    QCOMPARE(run.exitCode, exitCode);
    // Exit code 2 means refused beforehand, so the trace must not contain a single tag write.
    if (exitCode == 2)
        QVERIFY2(!run.err.contains(QStringLiteral("A6 tag write")), qPrintable(run.err));
}

void tst_CliCommands::stoppedRestoreSaysWhatWasVerified_data() {
    QTest::addColumn<int>("signal"); // sent to the CLI; 0: the board goes away instead
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason"); // part of the message
    QTest::newRow("port lost") << 0 << 3 << "was lost";
    // The exit code follows the shell's convention of 128 plus the signal's number: 2 for SIGINT
    // gives 130, and 15 for SIGTERM gives 143 in the next row.
    QTest::newRow("Ctrl+C") << int{SIGINT} << 130 << "Interrupted (Ctrl+C)";
    QTest::newRow("SIGTERM") << int{SIGTERM} << 143 << "request to terminate";
}

// Whatever stops a restore, it says which blocks were written and verified, and which may be written.
void tst_CliCommands::stoppedRestoreSaysWhatWasVerified() {
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    const QString path = InFolder(QStringLiteral("stopped.json"));
    QFile::remove(path);
    // The board started here, with its delay, stays up and also serves the restore that is about
    // to be stopped.
    QCOMPARE(
        RunAgainstBoard({QStringLiteral("--delay"), QStringLiteral("10")}, QStringLiteral("dump -o ") + path).exitCode,
        0);
    QProcess restore;
    // Started without waiting for the end, since the test has to act while the command runs. The
    // trace shows each request on the error stream and the report comes as JSON on standard
    // output.
    StartCli(restore, {QStringLiteral("--json"), QStringLiteral("--trace"), QStringLiteral("--port"), board.path(),
                       QStringLiteral("restore"), path});
    // The stop comes once the restore has started on block 5.
    const QString writeBlock5 = QStringLiteral("A6 tag write, payload 78 56 34 12 00 01 04 E0 05");
    QString trace;
    const QDeadlineTimer deadline(10000);
    // Ends when block 5's write shows up, when the command is over, or after ten seconds,
    // whichever is first. The text is collected because one read may end in the middle of a trace
    // line.
    while (!trace.contains(writeBlock5) && restore.state() == QProcess::Running && !deadline.hasExpired()) {
        restore.waitForReadyRead(100);
        trace += QString::fromUtf8(restore.readAllStandardError());
    }
    // If the restore had ended by now, stopping it would test nothing.
    QVERIFY(restore.state() == QProcess::Running);
    if (signal == 0)
        board.stop();
    else
        ::kill(static_cast<pid_t>(restore.processId()), signal);
    const CliRun run = Finished(restore);
    QCOMPARE(run.exitCode, exitCode);

    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray verified = report.value(QStringLiteral("verified")).toArray();
    const QJsonArray notVerified = report.value(QStringLiteral("notVerified")).toArray();
    // The write of block 5 was seen, and a block is verified before the next one is begun, so
    // blocks 0 to 4 are certain.
    QVERIFY(verified.size() >= 5);
    // Each of the 64 blocks is in exactly one of the two lists. Stopped at block 7, verified runs
    // from 0 to 6 and notVerified from 7 to 63, and the message has to say "0-6" and "7-63".
    QCOMPARE(verified.size() + notVerified.size(), 64);
    for (int i = 0; i < verified.size(); ++i)
        QCOMPARE(verified[i].toInt(), i);
    for (int i = 0; i < notVerified.size(); ++i)
        QCOMPARE(notVerified[i].toInt(), verified.size() + i);
    const QString message = report.value(QStringLiteral("error")).toString();
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Written and verified: 0-%1").arg(verified.size() - 1)),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("%1-63").arg(verified.size())), qPrintable(message));
    if (signal == 0)
        return;
    // Stopped at once: every block before the one it stopped at was written and verified; that one's write may have
    // gone out, its reply or read-back awaited, which is why it may be written; none went out after it.
    const auto writeOf = [](qsizetype block) {
        return QStringLiteral("A6 tag write, payload 78 56 34 12 00 01 04 E0 ") +
               QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper();
    };
    // The loop has already taken the first part of the trace from the process, so the rest is
    // added to it here.
    const QString wholeTrace = trace + run.err;
    // With n blocks verified, the trace must show the write of block n - 1 and must not show that
    // of n + 1. Block n itself may or may not have gone out, so nothing is asked about it.
    QVERIFY(wholeTrace.contains(writeOf(verified.size() - 1)));
    QVERIFY(!wholeTrace.contains(writeOf(verified.size() + 1)));
}

void tst_CliCommands::batchRunsLinesOverOneConnection_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::newRow("comments and blank lines skipped")
        << "" << QByteArray("# program the tag\n\nserial\n  # indented comment\nread 1\n") << 0
        << Uid + QStringLiteral("\n1 01010101\n");
    // Block 999 is turned down with 2, which becomes the batch's own exit code, and the last line
    // is never run.
    QTest::newRow("stops at the first failure")
        << "" << QByteArray("read 1\nwrite 999 00000000\nread 2\n") << 2 << "1 01010101\n";
    // The first line fails at the board, with 1, and the second on the command line, with 2. The
    // batch reports the first one's code, and the third line is still run.
    QTest::newRow("keep going, first failure's code")
        << "--keep-going" << QByteArray("read --uid 1111111111111111 1\nwrite 99 00\nread 2\n") << 1 << "2 02020202\n";
    // The line before the nested batch has already printed its result, so a batch is not checked
    // as a whole before it starts.
    QTest::newRow("no batch in a batch") << "" << QByteArray("serial\nbatch\n") << 2 << Uid + u'\n';
    // Quotes keep a value with blanks together as one argument, and the blanks inside are then
    // left out of the data.
    QTest::newRow("quoted hex") << "" << QByteArray("write \"5\" \"12 34 56 78\"\nread 5\n") << 0
                                << "block 5 written\n5 12345678\n";
}

void tst_CliCommands::batchRunsLinesOverOneConnection() {
    QFETCH(QString, options);
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    const CliRun run = RunAgainstBoard({}, QStringLiteral("--trace batch ") + options, script);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err.count(QStringLiteral("TX 02 04 A0")), 1); // one handshake for the whole batch
}

void tst_CliCommands::cardDumpMarksUnreadableBlocks() {
    const QString newTrailer = QStringLiteral("A0A1A2A3A4A5FF0780695C1E8A3B72D4"); // new key A, key B kept
    QCOMPARE(RunAgainstBoard({}, QStringLiteral("card-write --force ") + KeyOption + "2 3 " + newTrailer).exitCode, 0);
    const QString path = InFolder(QStringLiteral("card.json"));
    // The dump uses the former key A, which opens every sector but the one changed above.
    const CliRun run =
        RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("card-dump"), QStringLiteral("--key"),
                QStringLiteral("5C1E8A3B72D4"), QStringLiteral("-o"), path, QStringLiteral("--force")});
    // Blocks that could not be read are reported but do not make the command fail.
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("4 unreadable")), qPrintable(run.out));

    const QJsonArray blocks =
        QJsonDocument::fromJson(ReadFile(path)).object().value(QStringLiteral("blocks")).toArray();
    QCOMPARE(blocks.size(), 64);
    // Sector 2 is blocks 8 to 11. Those four must be null, not zeros, and all others must have
    // been read.
    for (int block = 0; block < blocks.size(); ++block)
        QCOMPARE(blocks[block].isNull(), block / 4 == 2);
    QCOMPARE(blocks[0].toString(), QStringLiteral("9C5B3E71880804006263646566676869"));
}

// A dump converted to another tool's format and back is the same file, byte for byte, and the same as a dump
// written in that format at once; convert needs no port and overwrites only with --force.
void tst_CliCommands::convertKeepsTheDumpAndRefusesToOverwrite() {
    const QString ours = InFolder(QStringLiteral("convert-ours.json"));
    const QString direct = InFolder(QStringLiteral("convert-direct.nfc"));
    const QString flipper = InFolder(QStringLiteral("convert.nfc"));
    const QString back = InFolder(QStringLiteral("convert-back.json"));
    for (const QString &path : {ours, direct, flipper, back})
        QFile::remove(path);
    QCOMPARE(RunAgainstBoard({}, QStringLiteral("dump -o ") + ours).exitCode, 0);
    // Taken from the same board without a restart, so both dumps describe the same tag.
    QCOMPARE(
        RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("dump"), QStringLiteral("-o"), direct}).exitCode,
        0);

    // No port is given: the command has to work from the files alone.
    const CliRun toFlipper = RunCli({QStringLiteral("convert"), ours, flipper});
    QCOMPARE(toFlipper.err, QString());
    QCOMPARE(toFlipper.exitCode, 0);
    QVERIFY2(toFlipper.out.startsWith(QStringLiteral("tag 78563412000104E0, 64 blocks of 4 bytes, converted from")),
             qPrintable(toFlipper.out));
    // The identifier ends with 78 here while ours begins with it, so the conversion has to turn
    // the bytes round.
    QVERIFY(ReadFile(flipper).contains("\nUID: E0 04 01 00 12 34 56 78\n"));
    QCOMPARE(ReadFile(flipper), ReadFile(direct));
    QCOMPARE(RunCli({QStringLiteral("convert"), flipper, back}).exitCode, 0);
    QCOMPARE(ReadFile(back), ReadFile(ours));

    const QByteArray kept = ReadFile(back);
    // Proxmark3 dumps are JSON as well, so the name ending in .json suits the format; what stands
    // in the way is only that the file exists.
    const CliRun refused =
        RunCli({QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("proxmark"), flipper, back});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("exists already; give --force")), qPrintable(refused.err));
    QCOMPARE(ReadFile(back), kept);
    QCOMPARE(RunCli({QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("proxmark"),
                     QStringLiteral("--force"), flipper, back})
                 .exitCode,
             0);
    // The name says nothing about which JSON was written, so the content is looked at to see that
    // the file was really replaced.
    QCOMPARE(QJsonDocument::fromJson(ReadFile(back)).object().value(QStringLiteral("FileType")).toString(),
             QStringLiteral("15693 v4"));
}

void tst_CliCommands::convertWritesOnlyWhatTheNameReads_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // part of what the command printed
    QTest::newRow("Proxmark3 JSON named .nfc")
        << "--to proxmark"
        << "tag.json"
        << "out.nfc" << 2 << "out.nfc: its name is read as flipper, not as the proxmark format written into it";
    // The same rule from the other side: JSON content can tell its own format, but a Flipper file
    // under this name would not be read as one.
    QTest::newRow("Flipper file named .json")
        << "--to flipper"
        << "tag.json"
        << "out.json" << 2 << "out.json: its name is read as quorvan, not as the flipper format";
    // A file of 1024 bytes is a card of 64 blocks with 16 bytes each, and its first four bytes are
    // the serial number, zeros here.
    QTest::newRow("card image named .bin") << "--to mfd"
                                           << "zeros.bin"
                                           << "out.bin" << 0 << "card 00000000";
    // With --from tag the same 1024 bytes are cut into blocks of 4, which makes 256. A raw image
    // holds no identifier, so the message calls it unknown.
    QTest::newRow("1024 bytes read as a tag's blocks")
        << "--from tag"
        << "zeros.bin"
        << "out.bin" << 0 << "tag (identifier unknown), 256 blocks of 4 bytes";
    // The suffix decides alone: station.csv has the same content as zeros.bin and is refused all
    // the same.
    const char *log = "a .csv file is a programming run's log, never a dump";
    QTest::newRow("a log read as a tag's blocks") << "--from tag"
                                                  << "station.csv"
                                                  << "out.bin" << 2 << QStringLiteral("station.csv: %1").arg(log);
    QTest::newRow("a dump written as a log") << ""
                                             << "tag.json"
                                             << "out.csv" << 2 << QStringLiteral("out.csv: %1").arg(log);
}

// A file is written only under a name that opens it again as what it holds.
void tst_CliCommands::convertWritesOnlyWhatTheNameReads() {
    QFETCH(QString, options);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    WriteFile(InFolder(QStringLiteral("zeros.bin")), QByteArray(1024, '\0'));
    WriteFile(InFolder(QStringLiteral("station.csv")), QByteArray(1024, '\0'));
    WriteFile(InFolder(QStringLiteral("tag.json")),
              QStringLiteral(R"({"format":"quorvan-tag-dump","version":1,"uid":"%1","blockSize":4,"blockCount":2,)"
                             R"("blocks":["00000000","11111111"]})")
                  .arg(Uid)
                  .toUtf8());
    const QString out = InFolder(output);
    QFile::remove(out);
    const CliRun run =
        RunCli(QStringList{QStringLiteral("convert")} + Words(options) + QStringList{InFolder(input), out});
    // Both streams are searched, as the rows cover commands that succeed and commands that fail.
    QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
    QCOMPARE(run.exitCode, exitCode);
    // A refused conversion must not leave a file behind, not even an empty one.
    QCOMPARE(QFile::exists(out), exitCode == 0);
    // The rows that succeed turn one raw image into another, so the bytes have to come out as they
    // went in.
    if (exitCode == 0)
        QCOMPARE(ReadFile(out), QByteArray(1024, '\0'));
}

void tst_CliCommands::cardRestoreWritesAndVerifies_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("verified");
    // DataBlocksBeyondBlock0 is 47: the card's 64 blocks less the maker's block and one trailer
    // for each of the 16 sectors. The last row adds the 16 trailers, which makes 63.
    QTest::newRow("ours") << ".json"
                          << "" << DataBlocksBeyondBlock0;
    QTest::newRow("Flipper") << ".nfc"
                             << "" << DataBlocksBeyondBlock0;
    QTest::newRow("eml") << ".eml"
                         << "" << DataBlocksBeyondBlock0;
    QTest::newRow("mfd") << ".mfd"
                         << "" << DataBlocksBeyondBlock0;
    // The trailers as read give key A as zeros, so with key B the sectors stay open.
    QTest::newRow("with the trailers, by key B") << ".json"
                                                 << "--key-type b --trailers " << DataBlocksBeyondBlock0 + 16;
}

// A card dump in any format written back over changed blocks: each block verified, the card as it was dumped.
void tst_CliCommands::cardRestoreWritesAndVerifies() {
    QFETCH(QString, suffix);
    QFETCH(QString, options);
    QFETCH(int, verified);
    const QString path = InFolder(QStringLiteral("card-restore") + suffix);
    QFile::remove(path);
    QCOMPARE(RunAgainstBoard({}, QStringLiteral("card-dump ") + KeyOption + QStringLiteral("-o ") + path).exitCode, 0);
    const QString changed = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    // Changes one block in sector 1 and one in sector 15. Both held zeros when the card was
    // dumped, and zeros are what the final reading expects.
    const CliRun change =
        RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("batch")},
               ("card-write " + KeyOption + "1 2 " + changed + "\ncard-write " + KeyOption + "15 0 " + changed + "\n")
                   .toUtf8());
    QCOMPARE(change.exitCode, 0);

    const CliRun restore = RunCli(
        QStringList{QStringLiteral("--json"), QStringLiteral("--port"), board.path(), QStringLiteral("card-restore")} +
        Words(KeyOption + options) + QStringList{path});
    QCOMPARE(restore.err, QString());
    QCOMPARE(restore.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(restore.out.toUtf8()).object();
    const QJsonArray written = report.value(QStringLiteral("verified")).toArray();
    QCOMPARE(written.size(), verified);
    QCOMPARE(written.first().toInt(), 1); // never the maker's block
    // The trailers that were not written have to be listed: 47 + 16 - 47 = 16 without --trailers,
    // and 63 - 63 = 0 with it.
    QCOMPARE(report.value(QStringLiteral("trailersKept")).toArray().size(), DataBlocksBeyondBlock0 + 16 - verified);

    // Reads back with the type of key that the restore itself used.
    const QString keyB = options.isEmpty() ? QString() : QStringLiteral("--key-type b ");
    const QString read = QStringLiteral("card-read ") + keyB + KeyOption;
    const CliRun after = RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("batch")},
                                (read + "1 2\n" + read + "15 0\n").toUtf8());
    QCOMPARE(after.out, QStringLiteral("00000000000000000000000000000000\n00000000000000000000000000000000\n"));
}

// A dump the Proxmark3 client wrote of the virtual board's card, with other data in its blocks.
void tst_CliCommands::cardRestoreFromProxmarkDump() {
    // The folder comes from the build as a string literal, so the compiler joins it to the file's
    // name.
    const QString path = QStringLiteral(QUORVAN_DUMP_DATA "/card-proxmark-mfc-v2.json");
    const CliRun restore = RunAgainstBoard({}, QStringLiteral("card-restore ") + KeyOption + path);
    QCOMPARE(restore.err, QString());
    QVERIFY2(restore.out.startsWith(QStringLiteral("47 blocks of %1 written to card 9C5B3E71 and verified").arg(path)),
             qPrintable(restore.out));
    const QString read = QStringLiteral("card-read ") + KeyOption;
    // Sector 0 block 1 and sector 3 block 2, which is block 14 of the card. The file fills that
    // one with its own number, 0E, so a block restored to the wrong place would show.
    const CliRun after = RunCli({QStringLiteral("--port"), board.path(), QStringLiteral("batch")},
                                (read + "0 1\n" + read + "3 2\n").toUtf8());
    QCOMPARE(after.out, QStringLiteral("00112233445566778899AABBCCDDEEFF\n0E0E0E0E0E0E0E0E0E0E0E0E0E0E0E0E\n"));
}

// A restore stopped at a block says which were written and verified, as the tag's restore does.
void tst_CliCommands::cardRestoreStoppedSaysWhatWasVerified() {
    const QString path = InFolder(QStringLiteral("card-stopped.json"));
    QFile::remove(path);
    QCOMPARE(RunAgainstBoard({}, QStringLiteral("card-dump ") + KeyOption + QStringLiteral("-o ") + path).exitCode, 0);
    // The board is started again for this, now leaving card writes unanswered. Reads still work,
    // so the restore gets as far as its first write and ends with 4, a missing reply.
    const CliRun run = RunAgainstBoard({QStringLiteral("--silent"), QStringLiteral("A3")},
                                       QStringLiteral("--json --timeout 300 card-restore ") + KeyOption + path);
    QCOMPARE(run.exitCode, 4);
    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(report.value(QStringLiteral("verified")).toArray().size(), 0);
    const QJsonArray notVerified = report.value(QStringLiteral("notVerified")).toArray();
    // All 47 blocks are left over, the one it stopped at included. The last is 62, since 63 is the
    // trailer of sector 15.
    QCOMPARE(notVerified.size(), DataBlocksBeyondBlock0);
    QCOMPARE(notVerified.first().toInt(), 1);
    QCOMPARE(notVerified.last().toInt(), 62);
    const QString message = report.value(QStringLiteral("error")).toString();
    QVERIFY2(message.contains(QStringLiteral("Restore stopped at block 1. Written and verified: none")),
             qPrintable(message));
}

void tst_CliCommands::cardRestoreRefusesBadFilesBeforeThePort_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QByteArray line = QByteArray(32, '0') + '\n';
    // Each line of this format is one block of 16 bytes, written as 32 digits, so 63 lines are one
    // block short of a card.
    QTest::newRow("eml a line short") << "short.eml" << line.repeated(63) << "holds 64 lines, one a block; this one 63";
    QTest::newRow("nfc truncated") << "cut.nfc"
                                   << QByteArray("Filetype: Flipper NFC device\nVersion: 4\nDevice type: Mifare "
                                                 "Classic\nUID: 9C 5B 3E 71\nATQA: 00 04\nSAK: 08\n")
                                   << "\"Mifare Classic type\" is missing";
    QTest::newRow("mfd short") << "short.mfd" << QByteArray(1000, '\0') << "1024 bytes, this one 1000";
    QTest::newRow("Proxmark3 dump of a 4K card")
        << "4k.json"
        << QByteArray(R"({"Created":"proxmark3","FileType":"mfc v2","Card":{"UID":"9C5B3E71"},"blocks":{}})")
        << "\"blocks\" holds 0 blocks, not 64";
    // 256 bytes are a whole tag, 64 blocks of 4, but only a quarter of a card's 1024.
    QTest::newRow("a tag's dump") << "tag.bin" << QByteArray(256, '\0') << "1024 bytes";
}

// With a port that does not exist, only a refusal before the port is opened gives exit code 2.
void tst_CliCommands::cardRestoreRefusesBadFilesBeforeThePort() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = InFolder(name);
    WriteFile(path, content);
    const CliRun run =
        RunCli({QStringLiteral("--port"), QStringLiteral("/dev/quorvan-none"), QStringLiteral("card-restore"),
                QStringLiteral("--key"), QStringLiteral("5C1E8A3B72D4"), path});
    QCOMPARE(run.exitCode, 2);
    // The message has to begin its complaint with the file's path, so that the user knows which
    // file is meant.
    QVERIFY2(run.err.contains(path + QStringLiteral(": ")) && run.err.contains(message), qPrintable(run.err));
}

void tst_CliCommands::dumpsRefuseTheirOutputBeforeThePort_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The elements are string literals; the loop variable's type turns each into a QString for the
    // table.
    for (const QString command : {"dump", "card-dump"}) {
        QTest::addRow("%s, a station log", qPrintable(command))
            << command << "station.csv"
            << "a .csv file is a programming run's log, never a dump";
        QTest::addRow("%s, a file that exists", qPrintable(command)) << command << "old.json"
                                                                     << "exists already; give --force to overwrite it";
    }
}

// With a port that does not exist, only a refusal before the port is opened gives exit code 2.
void tst_CliCommands::dumpsRefuseTheirOutputBeforeThePort() {
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = InFolder(name);
    // Written for each row, though only the rows that name old.json meet it.
    WriteFile(InFolder(QStringLiteral("old.json")), "{}");
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("/dev/quorvan-none"), command, QStringLiteral("-o"),
                          path};
    // Without a key, card-dump would be refused for that, also with 2, and the check of the output
    // file would not be reached.
    if (command == u"card-dump")
        arguments << QStringLiteral("--key") << QStringLiteral("5C1E8A3B72D4");
    const CliRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(path) && run.err.contains(message), qPrintable(run.err));
}

void tst_CliCommands::unknownKeyAIsNeverWritten_data() {
    QTest::addColumn<QString>("dumpOptions"); // how card-dump made the file
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("zeros"); // what the file held where key A is, before key A was kept
    QTest::addColumn<QString>("restoreOptions");
    QTest::addColumn<int>("exitCode");
    // The opening quote ties the match to the start of a block's text, where a trailer holds key
    // A, so the replacement cannot touch digits further inside a block.
    const QByteArray unknown = "\"????????????";
    QTest::newRow("read with key B") << "--key-type b"
                                     << "b.json" << QByteArray() << "--key-type b" << 2;
    QTest::newRow("read with key B, to Flipper") << "--key-type b"
                                                 << "b.nfc" << QByteArray() << "--key-type b" << 2;
    // A raw image has no way to mark a byte as unknown, and --fill 00 puts zeros there. Restore
    // has to treat those zeros as an unknown key, too.
    QTest::newRow("a raw image read with key B") << "--key-type b --fill 00"
                                                 << "b.mfd" << QByteArray() << "" << 2;
    // This row and the next replace the question marks with zeros, so the file claims a key A of
    // zeros that was never read.
    QTest::newRow("zeros of an older dump") << "--key-type b"
                                            << "old.json" << unknown << "" << 2;
    // Here the user states that zeros are the key, so the trailers are written. Key B opens the
    // sectors because it stays the same, while key A changes with the trailer.
    QTest::newRow("zeros meant") << "--key-type b"
                                 << "meant.json" << unknown << "--zero-key-a-is-real --key-type b" << 0;
    // The dump was read with key A and therefore knows it, so its trailers can go back as they
    // are.
    QTest::newRow("read with key A") << ""
                                     << "a.json" << QByteArray() << "" << 0;
}

// A card never gives key A out. A dump knows it only where it read the card with key A; elsewhere, and where an
// older dump holds zeros, the trailer is never written: the card would no longer open with its real key.
void tst_CliCommands::unknownKeyAIsNeverWritten() {
    QFETCH(QString, dumpOptions);
    QFETCH(QString, file);
    QFETCH(QByteArray, zeros);
    QFETCH(QString, restoreOptions);
    QFETCH(int, exitCode);
    const QString path = InFolder(file);
    QFile::remove(path);
    QCOMPARE(RunAgainstBoard({}, "card-dump " + KeyOption + dumpOptions + " -o " + path).exitCode, 0);
    if (!zeros.isEmpty())
        WriteFile(path, ReadFile(path).replace(zeros, "\"000000000000"));

    const CliRun restore = RunCli(QStringList{"--port", board.path(), "--json", "card-restore", "--trailers"} +
                                  Words(KeyOption + restoreOptions) + QStringList{path});
    // The board has kept running since the dump, so the final read below sees the card exactly as
    // this command left it.
    QCOMPARE(restore.exitCode, exitCode);
    if (exitCode == 2)
        QVERIFY2(restore.out.contains(path + " does not know key A of sectors 0-15"), qPrintable(restore.out));
    else
        QCOMPARE(QJsonDocument::fromJson(restore.out.toUtf8()).object().value("verified").toArray().size(),
                 DataBlocksBeyondBlock0 + 16);
    // The card opens with its key A as before, unless a key A of zeros was meant.
    const QString keyA = exitCode == 0 && !zeros.isEmpty() ? "000000000000" : "5C1E8A3B72D4";
    QCOMPARE(RunCli({"--port", board.path(), "card-read", "--key", keyA, "1", "0"}).exitCode, 0);
}

// Where a dump does not know key A, another tool's file leaves it out and the virtual board keeps its own key.
void tst_CliCommands::unknownKeyAIsNotCarriedOn() {
    const QString keyB = InFolder("key-b.json");
    const QString old = InFolder("old-zeros.json");
    const QString proxmark = InFolder("key-b-proxmark.json");
    const QString flipper = InFolder("key-b.nfc");
    for (const QString &path : {keyB, old, proxmark, flipper})
        QFile::remove(path);
    QCOMPARE(RunAgainstBoard({}, "card-dump --key-type b " + KeyOption + "-o " + keyB).exitCode, 0);
    // A trailer as text: twelve question marks for key A, the four bytes FF078069, then key B.
    QVERIFY(ReadFile(keyB).contains("\"????????????FF0780695C1E8A3B72D4\""));
    // The same dump as a file of zeros, without any sign that key A is unknown.
    WriteFile(old, ReadFile(keyB).replace("\"????????????", "\"000000000000"));

    QCOMPARE(RunCli({"convert", "--to", "proxmark", old, proxmark}).exitCode, 0);
    const QJsonObject keys =
        QJsonDocument::fromJson(ReadFile(proxmark)).object().value("SectorKeys").toObject().value("1").toObject();
    QCOMPARE(keys.value("KeyB").toString(), "5C1E8A3B72D4");
    // The member has to be absent. A KeyA of zeros would pass for a real key in a tool that reads
    // the file.
    QVERIFY2(!keys.contains("KeyA"), qPrintable(ReadFile(proxmark)));
    QCOMPARE(RunCli({"convert", old, flipper}).exitCode, 0);
    // Block 7 is the trailer of sector 1. The zeros in the input come out as question marks, the
    // mark this format uses for bytes that are not known.
    QVERIFY(ReadFile(flipper).contains("\nBlock 7: ?? ?? ?? ?? ?? ?? FF 07 80 69 5C 1E 8A 3B 72 D4\n"));

    // The board's card from a dump with zeros for key A opens with a new card's key A, not with zeros.
    for (const QString &path : {old, flipper}) {
        // Reading sector 1 with the usual key A must work, and the next command shows that a key
        // of zeros is refused by the board.
        QCOMPARE(RunAgainstBoard({"--card", path}, "card-read " + KeyOption + "1 0").exitCode, 0);
        QCOMPARE(RunCli({"--port", board.path(), "card-read", "--key", "000000000000", "1", "0"}).exitCode, 1);
    }
}

void tst_CliCommands::keyFromEnvironment() {
    // The variable is set in the test's own process and handed on to the commands it starts, so
    // each run sees the value set last.
    qputenv("QUORVAN_KEY", "5C1E8A3B72D4");
    const CliRun fromEnvironment = RunAgainstBoard({}, QStringLiteral("card-read 0 0"));
    qputenv("QUORVAN_KEY", "000000000000");
    // The environment holds a wrong key here, so a successful read shows that --key takes
    // precedence.
    const CliRun optionFirst = RunAgainstBoard({}, QStringLiteral("card-read ") + KeyOption + QStringLiteral("0 0"));
    const CliRun wrongInEnvironment = RunAgainstBoard({}, QStringLiteral("card-read 0 0"));
    qputenv("QUORVAN_KEY", "5C1E");
    const CliRun badInEnvironment = RunAgainstBoard({}, QStringLiteral("card-read 0 0"));
    qputenv("QUORVAN_KEY", "5C1E8A3B72DZ");
    const CliRun typoInEnvironment = RunAgainstBoard({}, QStringLiteral("card-read 0 0"));
    // All runs that need the variable are made before the first comparison. A failing QCOMPARE
    // leaves the function at once, and the variable would otherwise stay set for the tests after
    // this one.
    qunsetenv("QUORVAN_KEY");
    const CliRun typoInOption = RunAgainstBoard({}, QStringLiteral("card-read --key 5C1E8A3B72DZ 0 0"));

    const QString block0 = QStringLiteral("9C5B3E71880804006263646566676869\n");
    QCOMPARE(std::pair(fromEnvironment.exitCode, fromEnvironment.out), std::pair(0, block0));
    QCOMPARE(std::pair(optionFirst.exitCode, optionFirst.out), std::pair(0, block0));
    // A well-formed but wrong key reaches the board, which refuses it with 1. The malformed ones
    // below are found before that and give 2.
    QCOMPARE(wrongInEnvironment.exitCode, 1);
    QCOMPARE(badInEnvironment.exitCode, 2);
    QVERIFY2(badInEnvironment.err.contains(QStringLiteral("QUORVAN_KEY must be 12 hexadecimal digits: it has 4")),
             qPrintable(badInEnvironment.err));
    // What is wrong is told, the key is not.
    for (const CliRun &typo : {typoInEnvironment, typoInOption}) {
        QCOMPARE(typo.exitCode, 2);
        QVERIFY2(typo.err.contains(QStringLiteral("character 12 of 12 is not a hexadecimal digit")),
                 qPrintable(typo.err));
        // The message names the place of the wrong character, 12 of 12, and must not repeat even
        // the first digits of the key.
        QVERIFY2(!typo.err.contains(QStringLiteral("5C1E")), qPrintable(typo.err));
    }
}

void tst_CliCommands::versionAndHelp() {
    QCOMPARE(RunCli({QStringLiteral("--version")}).out,
             QStringLiteral("quorvan-cli %1\n").arg(QLatin1String(BuildSettings::Version)));
    const CliRun help = RunCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    for (const char *expected : {"ports", "card-dump", "card-restore", "convert [--from FORMAT] [--to FORMAT]", "batch",
                                 "Exit codes:", "5  a damaged reply", "--no-connect"})
        QVERIFY2(help.out.contains(QLatin1String(expected)), expected);
    // $QUORVAN_KEY serves for --key.
    for (const char *command : {"card-read", "card-write", "card-dump", "card-restore"})
        QVERIFY2(help.out.contains(QLatin1String(command) + QStringLiteral(" [--key HEX] [--key-type a|b]")), command);
    // A command's own help, with no port: its usage line as --help shows it, then each option that line names with
    // what it does.
    const std::pair<QString, QStringList> asked[] = {{"ndef write", {"ndef", "write", "--help"}},
                                                     {"card-restore", {"card-restore", "x.json", "-h"}}};
    for (const auto &[name, words] : asked) {
        // Cuts the rest of the command's line out of the general help: the text after its indented
        // name, up to the line break.
        const QString usage = help.out.section(QStringLiteral("\n  %1 ").arg(name), 1).section(u'\n', 0, 0);
        const CliRun commandHelp = RunCli(words);
        QCOMPARE(commandHelp.exitCode, 0);
        QVERIFY2(commandHelp.out.startsWith(QStringLiteral("Usage: quorvan-cli [options] %1 %2\n").arg(name, usage)),
                 qPrintable(commandHelp.out));
        QStringList named;
        QStringList described;
        // Finds each option that directly follows an opening bracket, so "[--key HEX]" gives
        // "--key" and the value's name is left out.
        for (const QRegularExpressionMatch &option :
             QRegularExpression(QStringLiteral("\\[(--[a-z-]+|-[a-z])")).globalMatch(usage)) {
            named << option.captured(1);
            // An option's line may start with a short form, as in "-x, ", and may name a value;
            // after at least two blanks there must be some text that explains it.
            const QRegularExpression line(QStringLiteral("\n  (-[a-z], )?%1( \\S+)?  +\\S").arg(option.captured(1)));
            if (line.match(commandHelp.out).hasMatch())
                described << option.captured(1);
        }
        // Two empty lists would be equal, so this makes sure that the pattern found the options at
        // all.
        QVERIFY2(named.size() >= 4, qPrintable(usage));
        QCOMPARE(described, named);
    }
    const CliRun noPort = RunCli({QStringLiteral("serial")});
    QCOMPARE(noPort.exitCode, 2);
    QVERIFY(noPort.err.contains(QStringLiteral("QUORVAN_PORT")));
    // Listing the ports is a command that has to work without one.
    QCOMPARE(RunCli({QStringLiteral("ports")}).exitCode, 0);
}

// --help tells the exit codes' table, row by row, and docs/cli.md holds a copy of it: each row its codes and meaning.
void tst_CliCommands::exitCodesDocumentedAsHelpTellsThem() {
    QStringList table;
    // The program's own table is turned into lines such as "codes|meaning", the common form in
    // which help and document are compared with it.
    for (const ExitCodeMeaning &row : ExitCodeMeanings()) {
        QStringList codes;
        for (const ExitCode code : row.codes)
            codes << QString::number(static_cast<int>(code));
        table << codes.join(QStringLiteral(", ")) + u'|' + row.meaning;
    }
    const CliRun help = RunCli({QStringLiteral("--help")});
    // The text after the heading up to the first empty line, so whatever follows the table in the
    // help stays out.
    const QString helpCodes =
        help.out.section(QStringLiteral("Exit codes:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList told;
    for (const QString &line : helpCodes.split(u'\n', Qt::SkipEmptyParts)) {
        // The codes' part is matched as short as possible and ends at the first two blanks in a
        // row; a single blank, as after a comma, still belongs to it.
        const QRegularExpressionMatch row = QRegularExpression(QStringLiteral("^  ([0-9, ]+?)  (.+)$")).match(line);
        QVERIFY2(row.hasMatch(), qPrintable(line));
        told << row.captured(1) + u'|' + row.captured(2);
    }
    QCOMPARE(told, table);

    const QString doc = QString::fromUtf8(ReadFile(QStringLiteral(QUORVAN_CLI_DOC)));
    // Trimming removes the empty line below the heading; without it, the cut at the next empty
    // line would give nothing.
    const QString section =
        doc.section(QStringLiteral("## Exit codes\n"), 1).trimmed().section(QStringLiteral("\n\n"), 0, 0);
    QStringList documented;
    for (const QString &line : section.split(u'\n').mid(2)) // after the heading row and its rule
        if (const QRegularExpressionMatch row =
                QRegularExpression(QStringLiteral("^\\| (.+?) \\| (.+) \\|$")).match(line);
            row.hasMatch())
            documented << row.captured(1) + u'|' + row.captured(2);
    // Help already equals the program's table, so this ties the document to it as well. A row of
    // the document that does not fit the pattern is dropped and shows up here as a difference.
    QCOMPARE(documented, told);
}

// docs/cli.md's table of commands names each command --help lists, once, and no other.
void tst_CliCommands::commandsDocumentedAsHelpListsThem() {
    const CliRun help = RunCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const QString commands = help.out.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    // A command's line: its one or two words, then its options and arguments; its help and example are indented
    // further.
    static const QRegularExpression commandLine(QStringLiteral("^  ([a-z][a-z-]*(?: [a-z][a-z-]*)?)(?: [[A-Z].*)?$"));
    QStringList listed;
    for (const QString &line : commands.split(u'\n'))
        if (const QRegularExpressionMatch command = commandLine.match(line); command.hasMatch())
            listed << command.captured(1);
    // Guards the pattern's second word: if it were lost, the two-word commands would be listed by
    // their first word alone.
    QVERIFY2(listed.contains(QStringLiteral("ndef read")), qPrintable(commands));

    QStringList documented;
    // One row of the document may name several commands in its first cell, and each quoted name
    // counts by itself.
    for (const QStringList &row : DocTable(QStringLiteral(QUORVAN_CLI_DOC), QStringLiteral("| Commands | Do |")))
        documented << Quoted(row.value(0));
    // The document may order the commands in its own way, so both lists are sorted. Repeated names
    // are kept, so a command documented twice makes the lists differ.
    listed.sort();
    documented.sort();
    QCOMPARE(documented, listed);
}

// The tests only start programs and read files, so no display is needed.
QTEST_GUILESS_MAIN(tst_CliCommands)
#include "tst_CliCommands.moc"
