// Card operations byte for byte: the requests the buttons send and what each reply does to the window.
// The test plays the board on a pseudo-terminal.
#include "PlayedBoardWindow.h"
#include "ui/ApplicationSetup.h"
#include "ui/SpinField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <memory>

namespace {
// fromHex skips characters that are not hexadecimal digits, so the blanks in the frames below only
// group the bytes for the reader.
QByteArray Hex(const char *text) {
    return QByteArray::fromHex(text);
}
} // namespace

// Each test gets its own window, already connected to a board that the test plays by reading
// requests and writing replies by hand. The played object owns both; w is a borrowed pointer into
// it and is valid only between init and cleanup.
class tst_CardOperations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }
    void init() {
        played = std::make_unique<PlayedBoardWindow>();
        w = &played->window;
        played->Connect();
    }
    void cleanup() { played.reset(); }

    // Each frame is 02, LEN, command, payload, checksum, 03. LEN is the payload's length plus 2,
    // here 10 + 2 = 0C, and the checksum is the XOR of LEN, command and payload: 0C ^ A5 ^ 00 ^ 01
    // = A8 in the first row. A 02, 03 or 10 between the frame's ends goes out with a 10 before it,
    // which neither LEN nor the checksum counts.
    void readBlocksRequest_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("uidAfter");
        QTest::addColumn<QByteArray>("frame");
        const QString zeros(16, u'0');
        QTest::newRow("empty identifier") << "" << 0 << 1 << zeros << Hex("020CA5 0000000000000000 00 01 A803");
        QTest::newRow("start 2 escaped") << zeros << 2 << 1 << zeros << Hex("020CA500000000000000001002 01AA03");
        QTest::newRow("start 3 escaped") << zeros << 3 << 1 << zeros << Hex("020CA500000000000000001003 01AB03");
        QTest::newRow("start 16 escaped") << zeros << 16 << 1 << zeros << Hex("020CA500000000000000001010 01B803");
        QTest::newRow("count 2 escaped") << zeros << 0 << 2 << zeros << Hex("020CA50000000000000000 00 1002 AB03");
        QTest::newRow("count 3 escaped") << zeros << 0 << 3 << zeros << Hex("020CA50000000000000000 00 1003 AA03");
        // The window sends a run that goes past the tag's 64 blocks as entered. Neither 3F nor 40
        // needs escaping, so the frame has no extra byte.
        QTest::newRow("63 with 64 unchecked") << "" << 63 << 64 << zeros << Hex("020CA500000000000000003F40D603");
        QTest::newRow("worked example") << "78563412000104E0" << 2 << 1 << "78563412000104E0"
                                        << Hex("020CA578563412000104E01002014703");
        // A short identifier is filled up with zeros on the right, in the field as well as in the
        // frame.
        QTest::newRow("short identifier")
            << "E004" << 0 << 1 << "E004000000000000" << Hex("020CA5E00400000000000000 01 4C 03");
    }

    void readBlocksRequest() {
        QFETCH(QString, uid);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QString, uidAfter);
        QFETCH(QByteArray, frame);
        w->edtUID1->setText(uid);
        w->seStart->setValue(start);
        w->seNumber->setValue(count);
        w->Button1->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("开始读取..."));
        QCOMPARE(w->edtUID1->text(), uidAfter);
        // Both sides are compared as spaced hexadecimal text, so a mismatch prints bytes that can
        // be read.
        QCOMPARE(Sent(frame.size()).toHex(' '), frame.toHex(' '));
    }

    // Data shorter than a block is filled up on the right, so 12 becomes 12 00 00 00. LEN is 0F:
    // eight identifier bytes, the block number and four data bytes make 13, plus 2. None of these
    // bytes needs escaping, which gives 18 bytes on the line.
    void writeBlockRequest() {
        w->edtUID2->setText(QStringLiteral("78563412000104E0"));
        w->seWriteStart->setValue(5);
        w->edtWrite15693->setText(QStringLiteral("12"));
        w->Button2->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("开始写入..."));
        QCOMPARE(w->edtWrite15693->text(), QStringLiteral("12000000"));
        QCOMPARE(Sent(18).toHex(' '), Hex("020FA678563412000104E005120000005303").toHex(' '));
    }

    void tagInfoAndSerialRequests() {
        w->edtUID3->setText(QStringLiteral("78563412000104E0"));
        w->Button3->click();
        // Reading this frame off the line first leaves the serial request's bytes at the front for
        // the next check.
        QCOMPARE(Sent(13).toHex(' '), Hex("020AA778563412000104E04003").toHex(' '));
        w->btnFind->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("开始读取..."));
        // LEN is 02, the same value as the frame start, so it is escaped and the frame has six
        // bytes instead of five.
        QCOMPARE(Sent(6).toHex(' '), Hex("021002A4A603").toHex(' '));
    }

    // The same button sends A4 in the test above and A1 here; only the page in front differs.
    void serialReadOnTheCardPageAsksForTheCardSerial() {
        ShowCardPage();
        w->btnFind->click();
        QCOMPARE(Sent(6).toHex(' '), Hex("021002A1A303").toHex(' '));
    }

    // The payload is the block's number on the card, 4 * sector + block, then 00 for key A or 01
    // for key B, then the key. Sector 4 block 0 is 16, or 10 in hexadecimal, which is escaped;
    // sector 15 block 3 is 63, or 3F. Choosing key B changes the checksum from C2 to C3 along with
    // the key byte.
    void cardBlockRequest_data() {
        QTest::addColumn<int>("sector");
        QTest::addColumn<int>("block");
        QTest::addColumn<bool>("keyB");
        QTest::addColumn<QByteArray>("frame");
        // The key is the field's initial text, 5C1E8A3B72D4.
        QTest::newRow("sector 0 block 2") << 0 << 2 << false << Hex("020AA210 02005C1E8A3B72D4 FF03");
        QTest::newRow("sector 4 block 0") << 4 << 0 << false << Hex("020AA210 10005C1E8A3B72D4 ED03");
        QTest::newRow("sector 15 block 3") << 15 << 3 << false << Hex("020AA23F005C1E8A3B72D4C203");
        QTest::newRow("key B") << 15 << 3 << true << Hex("020AA23F015C1E8A3B72D4C303");
    }

    void cardBlockRequest() {
        QFETCH(int, sector);
        QFETCH(int, block);
        QFETCH(bool, keyB);
        QFETCH(QByteArray, frame);
        ShowCardPage();
        w->cbDistrict->setCurrentIndex(sector);
        w->cbIndex->setCurrentIndex(block);
        (keyB ? w->rbPwdB : w->rbPwdA)->setChecked(true);
        w->btnRead->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("开始读取..."));
        QCOMPARE(Sent(frame.size()).toHex(' '), frame.toHex(' '));
    }

    void cardWriteSendsTheChosenBlockField() {
        ShowCardPage();
        w->cbIndex->setCurrentIndex(1);
        w->edtPwd->setText(QStringLiteral("FFFF"));
        w->btnWrite->click();
        QCOMPARE(w->stStatus->text(), QStringLiteral("开始写入..."));
        QCOMPARE(w->edtPwd->text(), QStringLiteral("FFFF00000000"));
        QCOMPARE(w->edtData1->text(), QString(32, u'0'));
        // Only the chosen block's field is filled up with zeros; the others stay as they were.
        QVERIFY(w->edtData0->text().isEmpty());
        // LEN 1A; block 01, key A, key FF FF 00 00 00 00, sixteen zero bytes; CHK = 1A ^ A3 ^ 01 = B8
        const QByteArray frame = Hex("021AA30100FFFF00000000") + QByteArray(16, 0) + Hex("B803");
        QCOMPARE(Sent(frame.size()).toHex(' '), frame.toHex(' '));
    }

    // Each row gives a reply, the status text it must lead to, and one field with its text
    // afterwards. The fields hold "old" before the reply, so "old" in the last column means that
    // this reply must leave that field alone.
    void replies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        using P = PlayedBoardWindow;
        const QByteArray uid = Hex("78563412000104E0");
        // The two payload bytes before the identifier are not shown. With only those two, as in
        // the next row, the read still counts as a success and the field becomes empty.
        QTest::newRow("A4 ok") << P::Reply(0xA4, 0, Hex("0000") + uid) << "数据读取成功"
                               << "edtSeries"
                               << "78563412000104E0";
        QTest::newRow("A4 short") << P::Reply(0xA4, 0, Hex("0000")) << "数据读取成功"
                                  << "edtSeries"
                                  << "";
        QTest::newRow("A4 failed") << P::Reply(0xA4, 1, Hex("0000") + uid) << "数据读取失败"
                                   << "edtSeries"
                                   << "old";
        // Unlike the tag's serial number, the card's has nothing in front of it: the whole payload
        // is shown.
        QTest::newRow("A1 ok") << P::Reply(0xA1, 0, Hex("DEADBEEF")) << "数据读取成功"
                               << "edtSeries"
                               << "DEADBEEF";
        // The first payload byte is left out and the blocks after it are joined. The second block
        // starts with 10, the escape marker's value, which must show once.
        QTest::newRow("A5 two blocks") << P::Reply(0xA5, 0, Hex("00 01020304 10111213")) << "数据读取成功"
                                       << "edtRead15693"
                                       << "0102030410111213";
        QTest::newRow("A5 one byte") << P::Reply(0xA5, 0, Hex("00")) << "数据读取成功"
                                     << "edtRead15693"
                                     << "";
        QTest::newRow("A5 failed") << P::Reply(0xA5, 2) << "数据读取失败"
                                   << "edtRead15693"
                                   << "old";
        QTest::newRow("A6 ok") << P::Reply(0xA6, 0, Hex("0102")) << "数据写入成功"
                               << "edtRead15693"
                               << "old";
        QTest::newRow("A6 failed") << P::Reply(0xA6, 1) << "数据写入失败"
                                   << "edtInfo15693"
                                   << "old";
        QTest::newRow("A7 ok") << P::Reply(0xA7, 0, Hex("0F0203")) << "数据读取成功"
                               << "edtInfo15693"
                               << "0F0203";
        QTest::newRow("A7 failed") << P::Reply(0xA7, 1, Hex("0F")) << "数据读取失败"
                                   << "edtInfo15693"
                                   << "old";
        // The expected text is "10" sixteen times, made by replacing each of sixteen ones. It
        // lands in edtData0 because the test leaves the block selection as it starts.
        QTest::newRow("A2 ok") << P::Reply(0xA2, 0, QByteArray(16, 0x10)) << "数据读取成功"
                               << "edtData0" << QString(16, u'1').replace(u'1', QStringLiteral("10"));
        QTest::newRow("A2 failed") << P::Reply(0xA2, 1) << "数据读取失败"
                                   << "edtData0"
                                   << "old";
        QTest::newRow("A3 ok") << P::Reply(0xA3, 0) << "数据写入成功"
                               << "edtData0"
                               << "old";
        QTest::newRow("A3 failed") << P::Reply(0xA3, 1) << "数据写入失败"
                                   << "edtData0"
                                   << "old";
        QByteArray damaged = P::Reply(0xA4, 0, Hex("0000") + uid);
        // The byte before the closing 03 is the checksum. Flipping its lowest bit turns 44 into
        // 45, which has no meaning in framing, so the frame still ends where it should and is
        // wrong only in its checksum.
        damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x01);
        QTest::newRow("A4 damaged") << damaged << "数据读取失败"
                                    << "edtSeries"
                                    << "old";
    }

    void replies() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(QString, field);
        QFETCH(QString, text);
        for (QLineEdit *edit : {w->edtSeries, w->edtRead15693, w->edtInfo15693, w->edtData0})
            edit->setText(QStringLiteral("old"));
        const QString before = w->stStatus->text();
        played->board.Write(reply);
        // The changed status text is the sign that the reply was handled, so a row works only if
        // its status differs from the one the window shows after connecting.
        QTRY_VERIFY(w->stStatus->text() != before);
        QCOMPARE(w->stStatus->text(), status);
        QCOMPARE(w->findChild<QLineEdit *>(field)->text(), text);
    }

    void blockReplyLandsInTheBlockChosenWhenItArrives() {
        ShowCardPage();
        w->cbIndex->setCurrentIndex(0);
        w->btnRead->click();
        Sent(14);
        // The selection moves while the reply is outstanding. The reply carries just the sixteen
        // data bytes and no block number, so the window goes by the selection at that moment.
        w->cbIndex->setCurrentIndex(3);
        played->board.Write(PlayedBoardWindow::Reply(0xA2, 0, QByteArray(16, 0x11)));
        QTRY_COMPARE(w->edtData3->text(), QString(32, u'1'));
        QVERIFY(w->edtData0->text().isEmpty());
    }

    void typingIntoHexFields() {
        w->show();
        // Focus and key events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        for (QLineEdit *field : {w->edtUID1, w->edtWrite15693, w->edtPwd}) {
            field->clear();
            field->setFocus();
            // Letters turn into capitals, and the blanks, the g and the minus sign are dropped,
            // which leaves A, B, 1 and F.
            QTest::keyClicks(field, QStringLiteral("ab g-1 f"));
            QCOMPARE(field->text(), QStringLiteral("AB1F"));
            QTest::keyClick(field, Qt::Key_Backspace);
            QCOMPARE(field->text(), QStringLiteral("AB1"));
        }
        w->edtUID1->setFocus();
        // Tab has to get past the key filter and move the focus on.
        QTest::keyClick(w->edtUID1, Qt::Key_Tab);
        QVERIFY(!w->edtUID1->hasFocus());
    }

    // The text is filled up to 16 digits and the status set before the digits are converted, so
    // both changes remain after the failure. Conversion goes pair by pair: 12 passes, G1 is the
    // pair that the message names, and no byte reaches the line.
    void pastedNonHexStopsBeforeSending() {
        w->edtUID1->setText(QStringLiteral("12G1")); // as pasted: the key filter never saw it
        w->Button1->click();
        QCOMPARE(played->boxes.shown.size(), 1);
        QCOMPARE(played->boxes.shown[0].text, QStringLiteral("'$G1' is not a valid integer value."));
        QCOMPARE(w->stStatus->text(), QStringLiteral("开始读取..."));
        QCOMPARE(w->edtUID1->text(), QStringLiteral("12G1000000000000"));
        QVERIFY(played->board.Drain(200).isEmpty());
    }

    // Sixteen digits need no filling up, so the field is not rewritten and keeps its lower case,
    // while the frame is the same as for capitals.
    void lowerCasePasteConvertsAndStaysAsPasted() {
        w->edtUID3->setText(QStringLiteral("78563412000104e0"));
        w->Button3->click();
        QCOMPARE(w->edtUID3->text(), QStringLiteral("78563412000104e0"));
        QCOMPARE(Sent(13).toHex(' '), Hex("020AA778563412000104E04003").toHex(' '));
    }

    void guardStopsEveryOperation_data() {
        QTest::addColumn<QString>("button");
        for (const char *name : {"btnFind", "Button1", "Button2", "Button3", "btnRead", "btnWrite"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void guardStopsEveryOperation() {
        QFETCH(QString, button);
        // The connection made in init is closed first, so that each button meets a window that was
        // connected once.
        w->btnClose->click();
        ShowCardPage();
        w->edtUID1->clear();
        w->findChild<QPushButton *>(button)->click();
        QCOMPARE(played->boxes.shown.size(), 1);
        QCOMPARE(played->boxes.shown[0].text, QStringLiteral("未连接到开发板！"));
        QCOMPARE(played->boxes.shown[0].caption, QStringLiteral("提示"));
        QVERIFY(played->boxes.shown[0].icon == MessageBoxRequest::Icon::Exclamation);
        QCOMPARE(w->stStatus->text(), QStringLiteral("未连接到开发板"));
        // The check for a connection comes before the fields are filled up: an empty identifier
        // would otherwise have become sixteen zeros.
        QVERIFY(w->edtUID1->text().isEmpty());
        QCOMPARE(w->edtPwd->text(), QStringLiteral("5C1E8A3B72D4"));
    }

    // A second window beside the one from init, never connected, so the check must also hold in
    // the state the window starts in.
    void guardBeforeAnyConnection() {
        PlayedBoardWindow fresh;
        fresh.window.Button1->click();
        QCOMPARE(fresh.boxes.shown.size(), 1);
        QCOMPARE(fresh.boxes.shown[0].text, QStringLiteral("未连接到开发板！"));
        QVERIFY(fresh.board.Drain(100).isEmpty());
    }

private:
    QByteArray Sent(int count) { return played->board.Read(count); }

    void ShowCardPage() {
        w->ShowCardPage();
        w->PageControl1->setCurrentWidget(w->TabSheet1);
    }

    // Resetting this destroys the window that w points to.
    std::unique_ptr<PlayedBoardWindow> played;
    TFrmMain *w = nullptr;
};

// The tests create widgets, so they need the main function that sets up a QApplication.
QTEST_MAIN(tst_CardOperations)
#include "tst_CardOperations.moc"
