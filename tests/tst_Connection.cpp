// Connecting over a real pseudo-terminal, with the test playing the board on the master end.
#include "MessageRecorder.h"
#include "PseudoTerminal.h"
#include "ui/ApplicationSetup.h"
#include "ui/untFrmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
const QByteArray ConnectRequest = QByteArray::fromHex("0204A05156A303"); // tag "QV": 04^A0^51^56 = A3
QByteArray ConnectReply(quint8 status) {
    const quint8 chk = 0x03 ^ 0xA0 ^ status;
    return QByteArray::fromHex("0203A0") + char(status) + char(chk) + char(0x03);
}
} // namespace

class tst_Connection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    void init() {
        board = std::make_unique<PseudoTerminal>();
        boxes = std::make_unique<MessageRecorder>();
        window = std::make_unique<TFrmMain>(PortBindings{board->SlavePath(), QStringLiteral("/nonexistent/tty")});
    }

    void cleanup() {
        window.reset();
        boxes.reset();
        board.reset();
    }

    void handshakeSetsTheStatusLine_data() {
        QTest::addColumn<quint8>("status");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("statusLine");
        QTest::newRow("accepted") << quint8(0x00) << true << "连接成功";
        QTest::newRow("refused") << quint8(0x01) << false << "连接失败";
        QTest::newRow("damaged") << quint8(0xFE) << false << "连接失败";
    }

    void handshakeSetsTheStatusLine() {
        QFETCH(quint8, status);
        QFETCH(bool, connected);
        QFETCH(QString, statusLine);
        window->btnConnect->click();
        QCOMPARE(board->Read(ConnectRequest.size()).toHex(' '), ConnectRequest.toHex(' '));
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板")); // nothing changes before the reply

        board->Write(ConnectReply(status));
        QTRY_COMPARE(window->stStatus->text(), statusLine);
        QCOMPARE(window->Connected(), connected);
        QVERIFY(window->Link().commBoard().PortOpen());
        QVERIFY(boxes->shown.isEmpty());
    }

    void opensTheChosenPortAndSpeed() {
        window->cbv->setCurrentText(QStringLiteral("57600"));
        window->btnConnect->click();
        QCOMPARE(window->Link().commBoard().CommPort(), 1);
        QCOMPARE(window->Link().commBoard().Settings(), QStringLiteral("57600,n,8,1"));
        QCOMPARE(board->Read(ConnectRequest.size()), ConnectRequest);
    }

    void staleBytesBeforeOpeningAreDropped() {
        board->Write(ConnectReply(0x00)); // nobody has the port open yet
        window->btnConnect->click();
        board->Read(ConnectRequest.size());
        QTest::qWait(100);
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
    }

    void disconnectClosesAndClearsTheConnection() {
        Connect();
        window->btnClose->click();
        QVERIFY(!window->Link().commBoard().PortOpen());
        QVERIFY(!window->Connected());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
    }

    void reconnectNeedsAFreshReply() {
        Connect();
        window->btnConnect->click();
        QCOMPARE(board->Read(ConnectRequest.size()), ConnectRequest);
        QVERIFY(!window->Connected());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
        board->Write(ConnectReply(0x00));
        QTRY_VERIFY(window->Connected());
    }

    void portThatCannotOpenIsReported() {
        Connect();
        window->cbCom->setCurrentIndex(1); // bound to a device that does not exist
        window->btnConnect->click();
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].caption, QStringLiteral("Quorvan系列上位机演示程序"));
        QVERIFY2(boxes->shown[0].text.contains(QStringLiteral("/nonexistent/tty")), qPrintable(boxes->shown[0].text));
        QVERIFY(!window->Link().commBoard().PortOpen());
        QVERIFY(!window->Connected());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
    }

    void vanishedPortIsClosedAndReportedOnce() {
        Connect();
        board->Close();
        QTRY_VERIFY(!window->Link().commBoard().PortOpen());
        QTest::qWait(200); // any repeated report would show up meanwhile
        QCOMPARE(boxes->shown.size(), 1);
        QVERIFY2(boxes->shown[0].text.contains(board->SlavePath()), qPrintable(boxes->shown[0].text));
        QVERIFY(!window->Connected());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
    }

    void unknownCommandChangesNothing() {
        Connect();
        board->Write(QByteArray::fromHex("0203B000B303"));
        board->Write(ConnectReply(0x01)); // a known reply behind it still arrives
        QTRY_COMPARE(window->stStatus->text(), QStringLiteral("连接失败"));
    }

private:
    void Connect() {
        window->btnConnect->click();
        QCOMPARE(board->Read(ConnectRequest.size()), ConnectRequest);
        board->Write(ConnectReply(0x00));
        QTRY_VERIFY(window->Connected());
    }

    std::unique_ptr<PseudoTerminal> board;
    std::unique_ptr<MessageRecorder> boxes;
    std::unique_ptr<TFrmMain> window;
};

QTEST_MAIN(tst_Connection)
#include "tst_Connection.moc"
