// The window against the virtual board on a pseudo-terminal, as an operator would use it.
#include "MessageRecorder.h"
#include "PtyBoard.h"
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
const QString TagUid = QStringLiteral("78563412000104E0");
const QString CardSerial = QStringLiteral("9C5B3E71");
} // namespace

class tst_EndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    void init() {
        board = std::make_unique<PtyBoard>();
        QVERIFY2(board->start(), qPrintable(board->errorString()));
        boxes = std::make_unique<MessageRecorder>();
        w = std::make_unique<TFrmMain>(PortBindings{QStringLiteral("/nonexistent/tty"), board->path()});
        w->cbCom->setCurrentIndex(1); // COM2 is the board here
        w->btnConnect->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("连接成功"));
    }

    void cleanup() {
        QVERIFY2(boxes->shown.isEmpty(), boxes->shown.isEmpty() ? "" : qPrintable(boxes->shown[0].text));
        w.reset();
        boxes.reset();
        board.reset();
    }

    void serialNumber() {
        w->btnFind->click();
        QTRY_COMPARE(w->edtSeries->text(), TagUid);
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
    }

    void readBlocks() {
        w->edtUID1->setText(TagUid);
        w->seStart->setValue(2);
        w->seNumber->setValue(3);
        w->Button1->click();
        QTRY_COMPARE(w->edtRead15693->text(), QStringLiteral("020202020303030304040404"));
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
    }

    void writeThenReadBack() {
        w->edtUID2->setText(TagUid);
        w->seWriteStart->setValue(16);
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
        w->edtRead15693->setText(QStringLiteral("kept"));
        w->Button1->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("数据读取失败"));
        QCOMPARE(w->edtRead15693->text(), QStringLiteral("kept"));
    }

    void tagInformation() {
        w->edtUID3->setText(TagUid);
        w->Button3->click();
        QTRY_VERIFY(w->edtInfo15693->text().contains(TagUid));
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
    }

    void cardWriteAndReadWithKeyAAndKeyB_data() {
        QTest::addColumn<bool>("keyB");
        QTest::newRow("key A") << false;
        QTest::newRow("key B") << true;
    }

    void cardWriteAndReadWithKeyAAndKeyB() {
        QFETCH(bool, keyB);
        ShowCardPage();
        (keyB ? w->rbPwdB : w->rbPwdA)->setChecked(true);
        w->cbDistrict->setCurrentIndex(4);
        w->cbIndex->setCurrentIndex(2);
        const QString data = QStringLiteral("00112233445566778899AABBCCDDEEFF");
        w->edtData2->setText(data);
        w->btnWrite->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("数据写入成功"));

        w->edtData2->clear();
        w->btnRead->click();
        QTRY_COMPARE(w->edtData2->text(), data);
        QCOMPARE(w->stStatus->text(), QStringLiteral("数据读取成功"));
    }

    void cardSerialNumber() {
        ShowCardPage();
        w->btnFind->click();
        QTRY_COMPARE(w->edtSeries->text(), CardSerial);
    }

    void wrongKeyFails() {
        ShowCardPage();
        w->edtPwd->setText(QStringLiteral("FFFFFFFFFFFF"));
        w->edtData0->setText(QStringLiteral("kept"));
        w->btnRead->click();
        QTRY_COMPARE(w->stStatus->text(), QStringLiteral("数据读取失败"));
        QCOMPARE(w->edtData0->text(), QStringLiteral("kept"));
    }

private:
    void ShowCardPage() {
        w->ShowCardPage();
        w->PageControl1->setCurrentWidget(w->TabSheet1);
    }

    std::unique_ptr<PtyBoard> board;
    std::unique_ptr<MessageRecorder> boxes;
    std::unique_ptr<TFrmMain> w;
};

QTEST_MAIN(tst_EndToEnd)
#include "tst_EndToEnd.moc"
