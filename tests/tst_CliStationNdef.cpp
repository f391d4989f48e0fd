// quorvan-cli program writing each tag an NDEF message made for it, against the virtual board: blank tags
// formatted on the way, what a tag holds kept unless --force, a tag taken away mid-write, the log's messages.

#include "CliSupport.h"
#include "ControlledBoard.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The program fills {serial} and {uid} for each tag. UrlOf spells the same address with its own
// placeholders, so the two must be changed together.
const QString Url = QStringLiteral("https://example.com/p/{serial}?t={uid}");
const QStringList Uids{QStringLiteral("E004010000000001"), QStringLiteral("E004010000000002"),
                       QStringLiteral("E004010000000003")};

QString UrlOf(const QString &serial, const QString &uid) {
    return QStringLiteral("https://example.com/p/%1?t=%2").arg(serial, uid);
}

// A failed QCOMPARE returns from this helper only: the failure is recorded, but the calling test
// goes on to its next line.
void PutBlank(ControlledBoard &board, const QString &uid) {
    QCOMPARE(board.Control("tag " + uid + " blank"), "ok tag " + uid + " in the field");
}

// What `ndef read` finds on the tag in the field: its records' lines.
QStringList RecordsOn(ControlledBoard &board) {
    // Needs the port, so a program started on the same board is ended before this is called. The
    // exit code is not looked at; the lines kept below are the whole result.
    const CliRun run = RunCli({"--port", board.Path(), "ndef", "read"});
    QStringList records;
    for (const QString &line : run.out.split(u'\n'))
        if (line.startsWith(QStringLiteral("record ")) || line.contains(QStringLiteral("no NDEF capability")))
            records << line;
    return records;
}

// A log that cannot be opened gives an empty list, which a caller must catch by its size before
// indexing. Skipping empty parts drops the piece after the last line's newline.
QStringList Lines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

// Each test that reaches a tag has a board of its own, and the quorvan-cli runs on it follow one
// another: a test ends the one in the background before it starts the next on the same port.
class tst_CliStationNdef : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each of its data rows.
    void init() { QVERIFY(folder.isValid()); }
    void eachTagGetsItsOwnMessage();
    void badTemplatesAreRefusedAtStart_data();
    void badTemplatesAreRefusedAtStart();
    void whatATagHoldsIsKeptUnlessForced_data();
    void whatATagHoldsIsKeptUnlessForced();
    void aTagTooSmallFailsWithBothSizes();
    void aTagTakenAwayMidWriteGetsItsNumberAndMessageWhenItComesBack();
    void againKeepsTheTagsNumber();
    void aTemplateDumpTakesTheMessageInItsNdefArea();

private:
    QString InFolder(const QString &name) const { return folder.filePath(name); }
    // Made once for the whole test object, so files outlive the test that wrote them. The logs
    // have different names for that reason: a run given another test's log could go on from its
    // numbers.
    QTemporaryDir folder;
};

// Three blank tags put by hand: each is formatted and gets its own URL, which `ndef read` shows and the log keeps.
void tst_CliStationNdef::eachTagGetsItsOwnMessage() {
    ControlledBoard board;
    const QString log = InFolder("run.csv");
    // Started while the field is still empty; with --json it prints one object a line for each
    // tag, which the loop reads in step with the tags it puts.
    RunningCli program({"--port", board.Path(), "--json", "program", "--ndef-uri", Url, "--serial-start", "1", "--log",
                        log, "--count", "3", "--interval", "20"});
    for (int i = 0; i < 3; ++i) {
        PutBlank(board, Uids[i]);
        const QJsonObject result = QJsonDocument::fromJson(program.NextLine().toUtf8()).object();
        // One digit after seven zeros, enough for the three tags here: i = 2 gives 00000003.
        const QString serial = QStringLiteral("0000000%1").arg(i + 1);
        QCOMPARE(result.value("result").toString(), QStringLiteral("ok"));
        QCOMPARE(result.value("serial").toString(), serial);
        QCOMPARE(result.value("message").toString(), "URI " + UrlOf(serial, Uids[i]));
        // Taken away only after its result was read, so the write is over, and before the next tag
        // comes into the field.
        board.Remove();
    }
    // No signal is needed: the third good tag reaches --count 3 and the program ends by itself.
    QCOMPARE(program.End().exitCode, 0);
    for (int i = 0; i < 3; ++i) {
        // Put brings a tag back with the memory it had, unlike PutBlank, so this reads what the
        // program wrote.
        board.Put(Uids[i]);
        QCOMPARE(RecordsOn(board),
                 QStringList{"record 1: URI " + UrlOf(QStringLiteral("0000000%1").arg(i + 1), Uids[i])});
    }
    const QStringList lines = Lines(log);
    // One line ahead of the three tags' own, hence lines[i + 1] below. The size is checked first
    // so that the indexing stays in range.
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(lines[i + 1].endsWith(",URI " + UrlOf(QStringLiteral("0000000%1").arg(i + 1), Uids[i])),
                 qPrintable(lines[i + 1]));
}

// The message column holds a part of what standard error must contain, so a row may give only the
// beginning of a longer line.
void tst_CliStationNdef::badTemplatesAreRefusedAtStart_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Added to the rows that would otherwise lack a number, so that each is refused for its own
    // mistake.
    const QStringList serials{"--serial-start", "1"};
    QTest::newRow("unknown field") << QStringList{"--ndef-uri", "https://x.y/{id}"} + serials
                                   << "--ndef-uri https://x.y/{id}: unknown field {id}";
    QTest::newRow("brace left open") << QStringList{"--ndef-text", "a{serial"} + serials
                                     << "--ndef-text a{serial: a { at character 2 closes no field";
    QTest::newRow("{serial} without numbers")
        << QStringList{"--ndef-uri", "https://x.y/{serial}"} << "{serial} in the NDEF message needs --serial-start";
    QTest::newRow("numbers going nowhere") << QStringList{"--ndef-uri", "https://x.y/{uid}"} + serials
                                           << "--serial-start needs --serial-block, or {serial} in the NDEF message";
    QTest::newRow("a block without a template")
        << QStringList{"--ndef-uri", "https://x.y/{serial}", "--serial-block", "9"} + serials
        << "--serial-block names a block of TEMPLATE";
    QTest::newRow("a poster without its title") << QStringList{"--ndef-smart-poster", "https://x.y/{uid}"}
                                                << "--ndef-smart-poster https://x.y/{uid} needs --title TEXT";
    QTest::newRow("a language before any text") << QStringList{"--lang", "de", "--ndef-text", "{uid}"}
                                                << "--lang qualifies the --ndef-text or --ndef-smart-poster";
    // The 1100 characters take a byte each and the text record adds 10: 1110.
    QTest::newRow("a message no tag holds") << QStringList{"--ndef-text", QString(1100, u'x')}
                                            << "The message takes 1110 bytes; the largest tag the board writes";
    QTest::newRow("--force without a message")
        << QStringList{"TEMPLATE", "--force"} << "--force writes an NDEF message over what a tag holds";
    QTest::newRow("the serial number's block in the message")
        << QStringList{"TEMPLATE", "--ndef-uri", "https://example.com/p/{serial}", "--serial-block", "3"} + serials
        << "--serial-block 3 lies in blocks 0-8, which the container and the longest message take in";
    QTest::newRow("no template and no message") << QStringList{} << "program needs TEMPLATE";
}

void tst_CliStationNdef::badTemplatesAreRefusedAtStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString blank = InFolder("blank.bin");
    QFile file(blank);
    // 256 zero bytes, the 64 blocks of 4 bytes a tag here has.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(256, '\0')) == 256);
    file.close();
    // Only the arguments are changed: the last row's message keeps the word TEMPLATE, which the
    // program itself prints.
    arguments.replaceInStrings(QStringLiteral("TEMPLATE"), blank);
    // The port does not exist, so a check made only after opening it would show up as another
    // error than the one expected.
    const CliRun run = RunCli(QStringList{"--port", "/nonexistent/port", "program"} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void tst_CliStationNdef::whatATagHoldsIsKeptUnlessForced_data() {
    QTest::addColumn<QStringList>("setUp"); // commands run on the tag first
    QTest::addColumn<QString>("reason");
    QTest::newRow("the board's fresh tag, its blocks not blank")
        << QStringList{} << "Block 1 holds 01010101, not blank: the container and the message go there";
    // Each command is split at its spaces below, so no argument in it may contain one.
    QTest::newRow("another message") << QStringList{"ndef format --force", "ndef write --uri https://other.example"}
                                     << "The tag holds another NDEF message: URI https://other.example";
}

// Nothing is written over what a tag holds: it fails with the reason, and only --force writes over it.
void tst_CliStationNdef::whatATagHoldsIsKeptUnlessForced() {
    QFETCH(QStringList, setUp);
    QFETCH(QString, reason);
    ControlledBoard board;
    board.Put(Uids[0]);
    for (const QString &command : setUp)
        QCOMPARE(RunCli(QStringList{"--port", board.Path()} + command.split(u' ')).exitCode, 0);
    // Taken after the set-up commands, to be compared with the tag after the refused run.
    const QString before = RunCli({"--port", board.Path(), "dump", "-o", "-"}).out;
    const QStringList program{"--port", board.Path(), "program", "--ndef-uri", Url, "--serial-start",
                              "1",      "--count",    "1",       "--interval", "20"};
    RunningCli kept(program);
    const QString failed = kept.NextLine();
    QVERIFY2(failed.startsWith("FAIL " + Uids[0] + " (" + reason), qPrintable(failed));
    // A failed tag does not count towards --count 1, so the program goes on waiting and has to be
    // stopped; 130 is 128 plus SIGINT's 2.
    kept.Signal(SIGINT);
    QCOMPARE(kept.End().exitCode, 130);
    QCOMPARE(RunCli({"--port", board.Path(), "dump", "-o", "-"}).out, before);

    RunningCli forced(program + QStringList{"--force"});
    // Without --log nothing carries over from the refused run, and the numbers begin at 1 again.
    QCOMPARE(forced.NextLine(), "OK 00000001 " + Uids[0]);
    QCOMPARE(forced.End().exitCode, 0);
    QCOMPARE(RecordsOn(board), QStringList{"record 1: URI " + UrlOf("00000001", Uids[0])});
}

// A message that fits the largest tag but not this one (64 blocks) fails the tag, nothing written.
void tst_CliStationNdef::aTagTooSmallFailsWithBothSizes() {
    ControlledBoard board;
    PutBlank(board, Uids[0]);
    // The text is 16 characters of UID, a space and 300 more, 317 in all. The record adds 10
    // bytes, the message's type and length 4 and the container 4: 335, against 64 blocks of 4
    // bytes.
    RunningCli program({"--port", board.Path(), "program", "--ndef-text", "{uid} " + QString(300, u'x'), "--count", "1",
                        "--interval", "20"});
    const QString failed = program.NextLine();
    QVERIFY2(failed.startsWith("FAIL " + Uids[0] +
                               " (The message takes 335 bytes with its container; the tag's "
                               "memory holds 256; written: none;"),
             qPrintable(failed));
    program.Signal(SIGINT);
    QCOMPARE(program.End().exitCode, 130);
}

// Taken away before its container was written, the tag holds none; put back, in a run that goes on from the log, it
// gets the same number and its message.
void tst_CliStationNdef::aTagTakenAwayMidWriteGetsItsNumberAndMessageWhenItComesBack() {
    ControlledBoard board;
    const QString log = InFolder("torn.csv");
    // The count of A6 requests starts here, so this comes before the program that sends them.
    QCOMPARE(board.Control("after A6 3 remove tag"),
             QStringLiteral("ok 'remove tag' armed after A6 request 3 from now"));
    // Both runs take the same arguments. The log is what ties them together: the second finds the
    // number given to this UID there.
    const QStringList program{"--port", board.Path(), "program", "--ndef-uri", Url, "--serial-start", "7", "--log",
                              log,      "--count",    "1",       "--interval", "20"};
    RunningCli torn(program);
    PutBlank(board, Uids[0]);
    const QString failed = torn.NextLine();
    // The number was already given when the write broke off, so the line names it; a tag refused
    // before that shows its UID alone.
    QVERIFY2(failed.startsWith("FAIL 00000007 " + Uids[0] + " ("), qPrintable(failed));
    torn.Signal(SIGINT);
    QCOMPARE(torn.End().exitCode, 130);
    // Put, not PutBlank, so that the tag returns as the broken write left it.
    board.Put(Uids[0]);
    QCOMPARE(RecordsOn(board), QStringList{"tag " + Uids[0] +
                                           " holds no NDEF capability container: no NDEF message "
                                           "(ndef format makes one)"});
    RunningCli resumed(program);
    QCOMPARE(resumed.NextLine(), "OK 00000007 " + Uids[0]);
    QCOMPARE(resumed.End().exitCode, 0);
    QCOMPARE(RecordsOn(board), QStringList{"record 1: URI " + UrlOf("00000007", Uids[0])});
}

// A tag programmed again keeps its number: it holds its message already, and nothing is written.
void tst_CliStationNdef::againKeepsTheTagsNumber() {
    ControlledBoard board;
    const QString log = InFolder("again.csv");
    PutBlank(board, Uids[1]);
    const QStringList program{"--port", board.Path(), "--json", "program", "--ndef-uri", Url,          "--serial-start",
                              "1",      "--log",      log,      "--count", "1",          "--interval", "20"};
    QCOMPARE(RunCli(program).exitCode, 0);
    // Another process with the same log: --again lets it take a tag that the log already has as
    // done.
    const CliRun again = RunCli(program + QStringList{"--again"});
    QCOMPARE(again.exitCode, 0);
    const QJsonObject result = QJsonDocument::fromJson(again.out.split(u'\n').first().toUtf8()).object();
    QCOMPARE(result.value("serial").toString(), QStringLiteral("00000001"));
    QCOMPARE(result.value("written").toArray().size(), 0);
    QCOMPARE(result.value("result").toString(), QStringLiteral("ok"));
}

// With a template dump the message goes in the dump's NDEF area and the serial number in its block; a dump of the
// tag, in another format, shows the same message.
void tst_CliStationNdef::aTemplateDumpTakesTheMessageInItsNdefArea() {
    ControlledBoard board;
    const QString blank = InFolder("blank.bin");
    QFile file(blank);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(256, '\0')) == 256);
    file.close();
    board.Put(Uids[2]); // not blank: a template dump writes every block
    // Block 20 lies beyond the container and this URL's message, which end near block 13, so the
    // two do not collide.
    const CliRun run = RunCli({"--port", board.Path(), "program", blank, "--ndef-uri", Url, "--serial-block", "20",
                               "--serial-start", "5", "--count", "1", "--interval", "20"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.split(u'\n').first(), "OK 00000005 " + Uids[2]);
    // A block prints as its number and 8 hex digits; the last 8 characters leave the number out.
    // The serial's digits are stored as those hex digits, two to a byte.
    QCOMPARE(RunCli({"--port", board.Path(), "read", "20"}).out.trimmed().right(8), QStringLiteral("00000005"));
    const QString dump = InFolder("tag.json");
    QCOMPARE(RunCli({"--port", board.Path(), "dump", "-o", dump}).exitCode, 0);
    const QString flipper = InFolder("tag.nfc");
    QCOMPARE(RunCli({"convert", dump, flipper}).exitCode, 0);
    // Takes the file alone, with no port, so the message is found in the converted dump and not on
    // the tag.
    const CliRun shown = RunCli({"ndef", "show", flipper});
    QVERIFY2(shown.out.contains("record 1: URI " + UrlOf("00000005", Uids[2])), qPrintable(shown.out));
}

QTEST_GUILESS_MAIN(tst_CliStationNdef)
#include "tst_CliStationNdef.moc"
