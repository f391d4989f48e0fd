// The window against the virtual board on a pseudo-terminal, as an operator would use it.
#include "MessageRecorder.h"
#include "PtyBoard.h"
#include "TraceLines.h"
#include "link/TraceWriter.h"
#include "ui/ApplicationSetup.h"
#include "ui/SpinField.h"
#include "ui/untFrmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {
// Eight bytes as hex digits in the order they travel on the line, which is also the order the
// window shows them in.
const QString TagUid = QStringLiteral("78563412000104E0");
const QString CardSerial = QStringLiteral("9C5B3E71");
} // namespace

// Qt Test runs init and cleanup around each test and each data row, so every row gets its own
// board and window and no test may rely on what an earlier one wrote.
class tst_EndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    // The first port is bound to a path that does not exist, so the connection succeeds only if
    // the window follows the choice made in cbCom. QTRY_COMPARE keeps the event loop running while
    // it waits, which lets the board's answer come in after click() has returned.
    void init() {
        board = std::make_unique<PtyBoard>();
        QVERIFY2(board->start(), qPrintable(board->errorString()));
        boxes = std::make_unique<MessageRecorder>();
        w = std::make_unique<TFrmMain>(PortBindings{QStringLiteral("/nonexistent/tty"), board->path()});
        w->cbCom->setCurrentIndex(1); // COM2 is the board here
        w->btnConnect->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("连接成功"));
    }

    // No test in this class expects a message box, so a recorded one fails the test and its text
    // is printed. The window is destroyed first, while the board and the recorder still exist, so
    // that it never runs without its line.
    void cleanup() {
        QVERIFY2(boxes->shown.isEmpty(), boxes->shown.isEmpty() ? "" : qPrintable(boxes->shown[0].text));
        w.reset();
        boxes.reset();
        board.reset();
    }

    void readBlocks() {
        w->edtUID1->setText(TagUid);
        w->seStart->setValue(2);
        w->seNumber->setValue(3);
        w->Button1->click();
        // Start 2 and count 3 ask for blocks 2, 3 and 4. Each holds four bytes equal to its own
        // number, so a wrong start, count or order would show in the text.
        QTRY_COMPARE(w->edtRead15693->text(), QStringLiteral("020202020303030304040404"));
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
    }

    void writeThenReadBack() {
        w->edtUID2->setText(TagUid);
        w->seWriteStart->setValue(16);
        // Five digits are less than a four-byte block and not even whole bytes; the read below
        // returns them filled up with zeros on the right, 10 02 A0 00. The bytes 10 and 02 also
        // have to be escaped in the request.
        w->edtWrite15693->setText(QStringLiteral("1002A"));
        w->Button2->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("数据写入成功"));

        w->edtUID1->setText(TagUid);
        w->seStart->setValue(16);
        w->seNumber->setValue(1);
        w->Button1->click();
        QTRY_COMPARE(w->edtRead15693->text(), QStringLiteral("1002A000"));
    }

    void wrongIdentifierFails() {
        w->edtUID1->setText(QStringLiteral("1122334455667788"));
        // The marker text shows that a refused read leaves the old contents of the field alone
        // instead of clearing them.
        w->edtRead15693->setText(QStringLiteral("kept"));
        w->Button1->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("数据读取失败"));
        QCOMPARE(w->edtRead15693->text(), QStringLiteral("kept"));
    }

    void tagInformation() {
        w->edtUID3->setText(TagUid);
        w->Button3->click();
        QTRY_VERIFY(w->edtInfo15693->text().contains(TagUid));
        // Compared without waiting: by the time the text is in the field, the status must have
        // been set too.
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
    }

    void cardWriteAndReadWithKeyAAndKeyB_data() {
        QTest::addColumn<bool>("keyB");
        QTest::newRow("key A") << false;
        QTest::newRow("key B") << true;
    }

    // edtPwd is not touched, so both rows use the key the window starts with and differ only in
    // the radio button.
    void cardWriteAndReadWithKeyAAndKeyB() {
        QFETCH(bool, keyB);
        ShowCardPage();
        (keyB ? w->rbPwdB : w->rbPwdA)->setChecked(true);
        w->cbDistrict->setCurrentIndex(4);
        // Index 2 goes together with edtData2: the same number picks the block and the field that
        // supplies or receives its data.
        w->cbIndex->setCurrentIndex(2);
        const QString data = QStringLiteral("00112233445566778899AABBCCDDEEFF");
        w->edtData2->setText(data);
        w->btnWrite->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("数据写入成功"));

        // Without clearing, the comparison below would already hold with the text typed for the
        // write, and the read would prove nothing.
        w->edtData2->clear();
        w->btnRead->click();
        QTRY_COMPARE(w->edtData2->text(), data);
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
    }

    // Each row runs one button and checks what the board answered and which request the window sent.
    void cardPageOperations_data() {
        QTest::addColumn<bool>("cardPage");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("keyB");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        // The text in "before" is put into the field ahead of the click and "shown" is expected
        // afterwards; where both are "kept", the operation must leave the field untouched.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("request");
        const QString defaultKey = QStringLiteral("5C1E8A3B72D4");
        const QString wrongKey = QStringLiteral("FFFFFFFFFFFF");
        // The first four bytes are CardSerial, so this block and the serial rows below describe
        // the same card.
        const QString makerBlock = QStringLiteral("9C5B3E71880804006263646566676869");
        QTest::newRow("read, key A") << true << "btnRead" << false << defaultKey << "edtData0"
                                     << "kept" << makerBlock << "数据读取成功"
                                     << "A2";
        QTest::newRow("read, key B") << true << "btnRead" << true << defaultKey << "edtData0"
                                     << "kept" << makerBlock << "数据读取成功"
                                     << "A2";
        QTest::newRow("read, wrong key A") << true << "btnRead" << false << wrongKey << "edtData0"
                                           << "kept"
                                           << "kept"
                                           << "数据读取失败"
                                           << "A2";
        // The eight digits are filled up with 24 zeros to 32 digits, which is 16 bytes. The field
        // shows the filled-up text even though the board then refuses the write.
        QTest::newRow("write, wrong key B") << true << "btnWrite" << true << wrongKey << "edtData0"
                                            << "00112233"
                                            << "00112233" + QString(24, u'0') << "数据写入失败"
                                            << "A3";
        // This row and the next press the same button and read the same field; the current page
        // alone decides whether A1 or A4 is sent.
        QTest::newRow("serial, card page") << true << "btnFind" << false << defaultKey << "edtSeries"
                                           << "kept" << CardSerial << "数据读取成功"
                                           << "A1";
        QTest::newRow("serial, tag page") << false << "btnFind" << false << defaultKey << "edtSeries"
                                          << "kept" << TagUid << "数据读取成功"
                                          << "A4";
    }

    void cardPageOperations() {
        QFETCH(bool, cardPage);
        QFETCH(QString, button);
        QFETCH(bool, keyB);
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        QFETCH(QString, request);
        QString text;
        TraceWriter trace(&text);
        // Attached only now, after init has connected, so the connection exchange is not in the
        // trace.
        w->Link().SetTrace(&trace);
        w->ShowCardPage();
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2); // the window stays on the tag page
        if (cardPage)
            w->PageControl1->setCurrentWidget(w->TabSheet1);
        (keyB ? w->rbPwdB : w->rbPwdA)->setChecked(true);
        w->edtPwd->setText(key);
        // Widgets are looked up by object name, so renaming one in the window means changing the
        // strings in the data rows as well.
        auto *target = w->findChild<QLineEdit *>(field);
        target->setText(before);
        w->findChild<QPushButton *>(button)->click();
        QTRY_COMPARE(w->stStatus->text(), status);
        QCOMPARE(target->text(), shown);
        // The window outlives the local trace and its text, so the link has to let go of them
        // before this function returns.
        w->Link().SetTrace(nullptr);
        const std::vector<TraceLine> lines = ParseTrace(text);
        // One click gives one request and one reply, in that order. A repeated or additional
        // request would change the count.
        QCOMPARE(lines.size(), 2u);
        QVERIFY2(lines[0].meaning.startsWith(request + u' '), qPrintable(lines[0].meaning));
    }

private:
    // The window's own ShowCardPage leaves the tag page current, so the card page has to be
    // selected separately.
    void ShowCardPage() {
        w->ShowCardPage();
        w->PageControl1->setCurrentWidget(w->TabSheet1);
    }

    // Members are destroyed in reverse order of declaration, which matches cleanup: window,
    // recorder, board.
    std::unique_ptr<PtyBoard> board;
    std::unique_ptr<MessageRecorder> boxes;
    std::unique_ptr<TFrmMain> w;
};

QTEST_MAIN(tst_EndToEnd)
#include "tst_EndToEnd.moc"
