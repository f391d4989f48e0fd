// The window's NDEF page against quorvan-board on a pseudo-terminal: offered only when asked for, a URL and a text
// written and read back, checked against what the board's journal says the tag holds, a message read from boards
// that read fewer blocks at once, and writes torn by taking the tag away after each block, after which the page
// never shows a wrong message.
#include "ControlledBoard.h"
#include "MessageRecorder.h"
#include "PlayedBoardWindow.h"
#include "TagDumpJson.h"
#include "ndef/RecordTypes.h"
#include "ndef/Type5Tag.h"
#include "protocol/CommandSet.h"
#include "protocol/FrameEncoder.h"
#include "protocol/SystemInformation.h"
#include "ui/ApplicationSetup.h"
#include "ui/untFrmMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {
const QString Uid = QStringLiteral("78563412000104E0");
const QString TagWithMessage = QStringLiteral(QUORVAN_NDEF_DATA "/tag-ndef.json");

// The page's lines for the message tag-ndef.json holds.
const QStringList OldMessageLines{QStringLiteral("网址：https://www.example.com"),
                                  QStringLiteral("文本：Hello, world!（语言：en，编码：UTF-8）")};

// A Text record's text long enough that its message fills blocks 0 to 48, and the page's line for it.
const QString LongText = QStringLiteral("A message longer than a board reads at once. ").repeated(4).left(180);
const QStringList LongMessageLines{QStringLiteral("文本：%1（语言：en，编码：UTF-8）").arg(LongText)};

// The records' values, "kind value" each, of a tag's memory.
QStringList RecordValues(ByteView memory) {
    const std::optional<Type5Tag::Found> found = Type5Tag::Decode(memory);
    QStringList values;
    if (found)
        for (const RecordTypes::Decoded &record : RecordTypes::DecodeAll(found->records))
            values << QString::fromStdString(RecordTypes::NameOf(record.kind) + (' ' + record.fields.front().value));
    return values;
}

// The tag's memory as the board's journal says it holds it: as it came into the field, and every block written
// since.
Bytes JournalledMemory(const QString &journalPath) {
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QByteArray> blocks;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        const QString event = record[QStringLiteral("event")].toString();
        const QJsonObject tag = record[QStringLiteral("tag")].toObject();
        if (event == QLatin1String("field") && !tag.isEmpty()) {
            blocks.clear();
            for (const QJsonValue &block : tag[QStringLiteral("blocks")].toArray())
                blocks.push_back(QByteArray::fromHex(block.toString().toLatin1()));
        } else if (event == QLatin1String("tag-write")) {
            blocks.at(static_cast<std::size_t>(record[QStringLiteral("block")].toInt())) =
                QByteArray::fromHex(record[QStringLiteral("bytes")].toString().toLatin1());
        }
    }
    Bytes memory;
    for (const QByteArray &block : blocks)
        memory.insert(memory.end(), block.begin(), block.end());
    return memory;
}

// The runs of tag blocks the board was asked to read, as its journal records them: "first+count status" each.
QStringList TagReadRuns(const QString &journalPath) {
    QFile file(journalPath);
    QStringList runs;
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record[QStringLiteral("event")] != QLatin1String("reply") ||
            record[QStringLiteral("command")] != QLatin1String("A5"))
            continue;
        const QString request = record[QStringLiteral("request")].toString();
        const QByteArray run = QByteArray::fromHex(request.toLatin1()).mid(Tag15693::UidSize);
        const QString status = record[QStringLiteral("status")].toString();
        runs << (run.size() == 2 ? QStringLiteral("%1+%2 %3")
                                       .arg(static_cast<quint8>(run[0]))
                                       .arg(static_cast<quint8>(run[1]))
                                       .arg(status)
                                 : request + u' ' + status);
    }
    return runs;
}

// The lines after the page's heading line.
QStringList RecordLines(const QPlainTextEdit *field) {
    return field->toPlainText().split(u'\n').mid(1);
}
} // namespace

class tst_NdefPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    void offeredOnlyWhenAsked() {
        TFrmMain window(PortBindings::Defaults());
        QTabWidget *pages = window.PageControl1;
        QVERIFY(!pages->isTabVisible(pages->indexOf(window.TabSheet3)));
        QCOMPARE(pages->currentWidget(), window.TabSheet2);
        window.ShowNdefPage();
        QVERIFY(pages->isTabVisible(pages->indexOf(window.TabSheet3)));
        QCOMPARE(pages->currentWidget(), window.TabSheet2); // the window stays on the page it shows
    }

    void writeThenReadBack_data() {
        QTest::addColumn<bool>("uri");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("held");
        QTest::newRow("URL") << true << "https://quorvan.example/a?b=1"
                             << ""
                             << "网址：https://quorvan.example/a?b=1"
                             << "uri https://quorvan.example/a?b=1";
        QTest::newRow("text with its language") << false << "你好，世界"
                                                << "zh-CN"
                                                << "文本：你好，世界（语言：zh-CN，编码：UTF-8）"
                                                << "text 你好，世界";
        QTest::newRow("text in English by default") << false << "Hi"
                                                    << ""
                                                    << "文本：Hi（语言：en，编码：UTF-8）"
                                                    << "text Hi";
    }

    void writeThenReadBack() {
        QFETCH(bool, uri);
        QFETCH(QString, content);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        QFETCH(QString, held);
        StartBoard();
        (uri ? w->rbNdefUri : w->rbNdefText)->setChecked(true);
        w->edtNdefContent->setText(content);
        w->edtNdefLang->setText(language);
        w->btnNdefWrite->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入成功"));
        QVERIFY2(w->memNdef->toPlainText().startsWith(QStringLiteral("标签 %1：第 1").arg(Uid)),
                 qPrintable(w->memNdef->toPlainText()));

        w->btnNdefRead->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
        QCOMPARE(RecordLines(w->memNdef), QStringList{shown});
        QCOMPARE(HeldByBoard(), QStringList{held});
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->shown.value(0).text));
    }

    // Every block the format would write must be blank: the container's, and the one after it.
    void formatRefusesATagThatIsNotBlank_data() {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a container") << QString() << "标签 %1 的第0块不是空白的（E1402000），未格式化.";
        QTest::newRow("data after a blank block 0") << "00000000CAFEBABE"
                                                    << "标签 %1 的第1块不是空白的（CAFEBABE），未格式化.";
    }

    void formatRefusesATagThatIsNotBlank() {
        QFETCH(QString, head);
        QFETCH(QString, refusal);
        StartBoard({}, head.isEmpty() ? TagWithMessage : TagFile(head));
        const Bytes before = JournalledMemory(journal);
        w->btnNdefFormat->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入失败"));
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].text, refusal.arg(Uid));
        QVERIFY(w->memNdef->toPlainText().isEmpty());
        QCOMPARE(JournalledMemory(journal), before);
    }

    // A container that denies writing is refused before any block is written, naming its write access.
    void writeRefusedByItsContainerNamesTheWriteAccess() {
        StartBoard({}, TagFile(QStringLiteral("E1430800"
                                              "0300FE00"),
                               16));
        const Bytes before = JournalledMemory(journal);
        w->edtNdefContent->setText(QStringLiteral("https://www.example.com"));
        w->btnNdefWrite->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入失败"));
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].text,
                 QStringLiteral("标签 %1 的能力容器禁止写入（写入权限 3）。未写入任何块.").arg(Uid));
        QCOMPARE(JournalledMemory(journal), before);
    }

    // Text from the tag is shown escaped: a line feed does not start a line that reads as another record, and an
    // escape sequence is not taken for one.
    void textFromTheTagIsShownEscaped() {
        const Bytes message = NdefMessage::Encode(
            {RecordTypes::Text("Hello\nrecord 2: URI https://www.example-bank.com/login\x1B[2J\xE2\x80\xAE", "en")});
        Bytes head{0xE1, 0x40, 0x20, 0x00, 0x03, static_cast<std::uint8_t>(message.size())};
        head.insert(head.end(), message.begin(), message.end());
        head.push_back(0xFE);
        StartBoard({}, TagFile(QString::fromStdString(HexDigits(head))));
        w->btnNdefRead->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
        QCOMPARE(
            RecordLines(w->memNdef),
            QStringList{QStringLiteral("文本：Hello\\nrecord 2: URI https://www.example-bank.com/login\\x1B[2J\\u202E"
                                       "（语言：en，编码：UTF-8）")});
    }

    void formatABlankTagThenWriteToIt() {
        StartBoard({}, TagFile(QString(), 16));
        w->edtNdefContent->setText(QStringLiteral("https://www.example.com"));
        w->btnNdefWrite->click(); // refused before the first write: the tag holds no container yet
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入失败"));
        QCOMPARE(boxes->shown.size(), 1);
        QVERIFY2(
            boxes->shown.takeFirst().text.startsWith(
                QStringLiteral("标签 %1 的第0块没有 NDEF 能力容器（00000000），请先格式化。未写入任何块").arg(Uid)),
            "no refusal");
        QCOMPARE(JournalledMemory(journal), Bytes(16 * 4, 0));

        w->btnNdefFormat->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入成功"));
        QCOMPARE(w->memNdef->toPlainText(), QStringLiteral("标签 %1：第 1, 0 块已按此顺序写入并校验").arg(Uid));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(JournalledMemory(journal).data()), 8).toHex().toUpper(),
                 QByteArray("E140080003"
                            "00FE00"));

        w->btnNdefRead->click();
        QCOMPARE(w->memNdef->toPlainText(), QStringLiteral("标签 %1 的 NDEF 消息为空").arg(Uid));
        w->btnNdefWrite->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入成功"));
        QCOMPARE(HeldByBoard(), QStringList{"uri https://www.example.com"});
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->shown.value(0).text));
    }

    // What is wrong with a tag's NDEF, and a language code too long for a Text record, are said in the window's
    // language, with the offset; nothing is written.
    void malformedTagAndOverlongLanguageAreSaidInChinese() {
        const QString tag = scratch.filePath(QStringLiteral("past-memory.json"));
        QFile file(tag);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TagDumpWith(Uid,
                               QStringLiteral("E1400800"
                                              "0350"),
                               16)); // a TLV of 80 bytes in 64
        file.close();
        StartBoard({}, tag);
        const QString report =
            QStringLiteral("标签 %1 的 NDEF 数据有误，偏移 5：TLV 03 的长度为 80 字节，内存中只剩 58 字节").arg(Uid);
        w->btnNdefRead->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取失败"));
        QCOMPARE(boxes->shown.size(), 1);
        QVERIFY2(boxes->shown.takeFirst().text.startsWith(report), "no report");

        w->rbNdefText->setChecked(true);
        w->edtNdefContent->setText(QStringLiteral("Hallo"));
        w->edtNdefLang->setText(QString(22, QChar(0x8BED))); // 66 bytes in UTF-8
        w->btnNdefWrite->click();
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown.takeFirst().text, QStringLiteral("语言代码最长 63 字节（UTF-8）"));
        QCOMPARE(JournalledMemory(journal).at(5), std::uint8_t{0x50});
    }

    // The test plays the board, answering each request as it arrives: the tag's information (A7) leaves out its
    // memory size. The format, whose container must name that size, is refused after A4 and A7, before any block is
    // read or written.
    void formatRefusesATagThatDoesNotGiveItsSize() {
        cleanup();
        const auto bytes = [](const std::vector<std::uint8_t> &frame) {
            return QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size()));
        };
        const Tag15693::Uid uid{0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};
        SystemInformation info;
        info.uid = uid; // no memory size among its flags
        SendBuffer buffer;
        const QByteArray expected = bytes(BuildFrame(Cmd::ReadSerial15693, {}, buffer)) +
                                    bytes(BuildFrame(TagInfoRead::Code, TagInfoRead{uid}.Payload(), buffer));
        QList<QByteArray> replies{
            PlayedBoardWindow::Reply(Cmd::ReadSerial15693, 0, bytes(ReplyLayout::TagSerialReply(0, uid))),
            PlayedBoardWindow::Reply(TagInfoRead::Code, 0, bytes(info.Encode()))};

        PlayedBoardWindow played;
        played.window.ShowNdefPage();
        played.Connect();
        QByteArray requests;
        int answered = 0;
        QTimer responder;
        connect(&responder, &QTimer::timeout, [&] {
            char chunk[256];
            for (ssize_t n; (n = ::read(played.board.Descriptor(), chunk, sizeof chunk)) > 0;)
                requests.append(chunk, n);
            // A4's frame is 5 bytes: the first reply once it is in, the second once A7's is too.
            const int due = requests.size() >= expected.size() ? 2 : requests.size() >= 5 ? 1 : 0;
            for (; answered < due && !replies.isEmpty(); ++answered)
                played.board.Write(replies.takeFirst());
        });
        responder.start(5);
        played.window.btnNdefFormat->click();
        QTest::qWait(100); // time for a request that should not come
        responder.stop();
        QCOMPARE(requests.toHex(' '), expected.toHex(' '));
        QCOMPARE(played.boxes.shown.size(), 1);
        QCOMPARE(played.boxes.shown[0].text,
                 QStringLiteral("标签 %1 的系统信息（A7）没有给出存储容量，无法写出能力容器。未写入任何块.").arg(Uid));
    }

    // A board that does not answer: the page says which device left which request unanswered, and for how long.
    void aRequestWithoutReplyIsSaidWithItsDevice() {
        cleanup();
        PlayedBoardWindow played;
        played.window.ShowNdefPage();
        played.Connect();
        played.window.btnNdefRead->click();
        QCOMPARE(played.window.stStatus->text(), QStringLiteral("数据读取失败"));
        QCOMPARE(played.boxes.shown.size(), 1);
        const QString report = played.boxes.shown[0].text;
        QVERIFY2(report.startsWith(played.window.Link().commBoard().DevicePath() + QStringLiteral("：请求 0xA4 在 ")) &&
                     report.endsWith(QStringLiteral(" 毫秒内无应答.")),
                 qPrintable(report));
    }

    // After a request went unanswered, a line that keeps sending holds the next request back, and the page says so.
    void aLineThatKeepsSendingHoldsTheNextRequestBack() {
        cleanup();
        PlayedBoardWindow played;
        played.window.ShowNdefPage();
        played.Connect();
        played.window.btnNdefRead->click();
        QVERIFY(!played.board.Drain(100).isEmpty()); // the request left unanswered
        QTimer noise;
        connect(&noise, &QTimer::timeout, [&played] { played.board.Write(QByteArray(4, '\x55')); });
        noise.start(10);
        played.window.btnNdefRead->click();
        noise.stop();
        QCOMPARE(played.boxes.shown.size(), 2);
        const QString report = played.boxes.shown[1].text;
        QVERIFY2(report.startsWith(played.window.Link().commBoard().DevicePath() +
                                   QStringLiteral("：请求无应答后，线路持续发送了 ")) &&
                     report.endsWith(QStringLiteral(" 毫秒，未发送下一个请求.")),
                 qPrintable(report));
        QCOMPARE(played.board.Drain(100), QByteArray());
    }

    // The tag is taken away after each block the write sends, in turn. Put back, the page reads the old message,
    // an empty one or the new one, never another, as the board holds it; the write cut short says so and names the
    // blocks it verified.
    void aTornWriteNeverShowsAWrongMessage() {
        const QStringList newLines{QStringLiteral("文本：A new message（语言：en，编码：UTF-8）")};
        bool completed = false;
        for (int cut = 1; !completed; ++cut) {
            QVERIFY2(cut < 20, "the write never completed");
            StartBoard({QStringLiteral("--delay"), QStringLiteral("20")});
            int writes = 0;
            const QMetaObject::Connection cutter =
                connect(&w->Link(), &BoardLink::ReplyReceived, this, [&](const Reply &reply) {
                    if (reply.cmd == TagBlockWrite::Code && ++writes == cut)
                        QCOMPARE(controlled->Control(QStringLiteral("remove tag")), "ok tag removed");
                });
            w->rbNdefText->setChecked(true);
            w->edtNdefContent->setText(QStringLiteral("A new message"));
            w->btnNdefWrite->click();
            disconnect(cutter);
            completed = writes < cut;
            if (completed) {
                QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入成功"));
            } else {
                QCOMPARE(w->stStatus->text(), QStringLiteral("数据写入失败"));
                QVERIFY(w->memNdef->toPlainText().isEmpty());
                QCOMPARE(boxes->shown.size(), 1);
                const QString report = boxes->shown.takeFirst().text;
                QVERIFY2(report.contains(QStringLiteral("NDEF写入在第")) && report.contains("已写入并校验的块："),
                         qPrintable(report));
            }

            controlled->Put(Uid);
            w->btnNdefRead->click();
            QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
            const QStringList shown = RecordLines(w->memNdef);
            QVERIFY2(shown == OldMessageLines || shown.isEmpty() || shown == newLines,
                     qPrintable(QStringLiteral("cut after write %1: %2").arg(cut).arg(shown.join(" | "))));
            if (completed)
                QCOMPARE(shown, newLines);
            const QStringList held = shown == OldMessageLines
                                         ? QStringList{"uri https://www.example.com", "text Hello, world!"}
                                     : shown.isEmpty() ? QStringList{}
                                                       : QStringList{"text A new message"};
            QCOMPARE(HeldByBoard(), held);
            QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->shown.value(0).text));
        }
    }

    // A board whose firmware reads fewer blocks at once answers a longer run with 09. The page reads the message
    // all the same, halving a run until the board answers it, and keeps that length for the connection: the second
    // read is refused nothing. The message fills blocks 0 to 48, read as the container's two blocks, then the rest.
    void readsOnABoardThatReadsFewerBlocksAtOnce_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("refused");  // on the first read
        QTest::addColumn<int>("answered"); // on each read
        QTest::newRow("a full board") << QStringList{} << 0 << 2;
        QTest::newRow("8 blocks at once") << QStringList{"--read-limit", "8"} << 3 << 1 + 10; // 47 in runs of 5
        QTest::newRow("1 block at once") << QStringList{"--read-limit", "1"} << 1 << 49;
    }

    void readsOnABoardThatReadsFewerBlocksAtOnce() {
        QFETCH(QStringList, options);
        QFETCH(int, refused);
        QFETCH(int, answered);
        StartBoard(options, LongMessageTag());
        for (int read = 0; read < 2; ++read) {
            const qsizetype before = TagReadRuns(journal).size();
            w->btnNdefRead->click();
            QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
            QCOMPARE(RecordLines(w->memNdef), LongMessageLines);
            const QStringList runs = TagReadRuns(journal).mid(before);
            QCOMPARE(runs.filter(QStringLiteral(" 09")).size(), read == 0 ? refused : 0);
            QCOMPARE(runs.filter(QStringLiteral(" 00")).size(), answered);
        }
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->shown.value(0).text));
    }

    // The length kept is the connection's: connected to a full board after a board that reads 8 blocks at once,
    // the page asks for full runs again.
    void aNewConnectionStartsFromFullRuns() {
        const QString fullJournal = scratch.filePath(QStringLiteral("journal-full.jsonl"));
        StartBoard({QStringLiteral("--read-limit"), QStringLiteral("8")}, LongMessageTag(),
                   {QStringLiteral("--tag"), LongMessageTag(), QStringLiteral("--journal"), fullJournal});
        w->btnNdefRead->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
        QVERIFY(TagReadRuns(journal).contains(QStringLiteral("2+5 00")));

        w->cbCom->setCurrentIndex(1);
        w->btnConnect->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("连接成功"));
        w->btnNdefRead->click();
        QCOMPARE(RecordLines(w->memNdef), LongMessageLines);
        QCOMPARE(TagReadRuns(fullJournal), (QStringList{"0+2 00", "2+47 00"}));
    }

    void cleanup() {
        w.reset();
        boxes.reset();
        controlled.reset();
        second.reset();
    }

private:
    // A tag dump of that many blocks of 4 bytes, starting with the bytes of `head` (hexadecimal), zeros after.
    QString TagFile(const QString &head, int blockCount = 64) {
        const QString path = scratch.filePath(QStringLiteral("tag-%1.json").arg(++tags));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(TagDumpWith(Uid, head, blockCount));
        return path;
    }

    // A tag of 64 blocks whose message, one Text record, fills blocks 0 to 48.
    QString LongMessageTag() {
        const Bytes message = NdefMessage::Encode({RecordTypes::Text(LongText.toStdString(), "en")});
        Bytes head{0xE1, 0x40, 0x20, 0x00, 0x03, static_cast<std::uint8_t>(message.size())};
        head.insert(head.end(), message.begin(), message.end());
        head.push_back(0xFE);
        return TagFile(QString::fromStdString(HexDigits(head)));
    }

    // A fresh board holding the tag (tag-ndef.json's unless named), the window connected to it with the NDEF page
    // offered. With `secondBoard`'s options, a board started with them stands on the window's second port.
    void StartBoard(const QStringList &options = {}, const QString &tag = TagWithMessage,
                    const QStringList &secondBoard = {}) {
        cleanup();
        journal = scratch.filePath(QStringLiteral("journal-%1.jsonl").arg(++boards));
        controlled = std::make_unique<ControlledBoard>(
            QStringList{QStringLiteral("--tag"), tag, QStringLiteral("--journal"), journal} + options);
        QVERIFY(!controlled->Path().isEmpty());
        if (!secondBoard.isEmpty()) {
            second = std::make_unique<ControlledBoard>(secondBoard);
            QVERIFY(!second->Path().isEmpty());
        }
        boxes = std::make_unique<MessageRecorder>();
        w = std::make_unique<TFrmMain>(
            PortBindings{controlled->Path(), second ? second->Path() : QStringLiteral("/nonexistent/tty")});
        w->ShowNdefPage();
        w->btnConnect->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("连接成功"));
    }

    // The records the board holds on the tag, as its journal records them.
    QStringList HeldByBoard() const { return RecordValues(JournalledMemory(journal)); }

    QTemporaryDir scratch;
    QString journal;
    int boards = 0;
    int tags = 0;
    std::unique_ptr<ControlledBoard> controlled;
    std::unique_ptr<ControlledBoard> second;
    std::unique_ptr<MessageRecorder> boxes;
    std::unique_ptr<TFrmMain> w;
};

QTEST_MAIN(tst_NdefPage)
#include "tst_NdefPage.moc"
