// Connecting over a real pseudo-terminal, with the test playing the board on the master end.
#include "PlayedBoardWindow.h"
#include "ui/ApplicationSetup.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QByteArray ConnectFrame = PlayedBoardWindow::ConnectRequest;
// A0 is the connect command; the tests vary only the status that answers it.
QByteArray ConnectReply(quint8 status) {
    return PlayedBoardWindow::Reply(0xA0, status);
}
} // namespace

class tst_Connection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    // QTest calls this before every test function and every data row, so each starts with a new
    // window, an unused terminal and no recorded boxes.
    void init() {
        played = std::make_unique<PlayedBoardWindow>();
        // These three pointers borrow from played and are valid only until cleanup destroys it.
        board = &played->board;
        boxes = &played->boxes;
        window = &played->window;
    }

    void cleanup() { played.reset(); }

    void handshakeSetsTheStatusLine_data() {
        QTest::addColumn<quint8>("status");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("statusLine");
        QTest::newRow("accepted") << quint8(0x00) << true << "连接成功";
        QTest::newRow("refused") << quint8(0x01) << false << "连接失败";
        // FE is sent here as the status of a reply. It has to end like a refusal, without a text
        // of its own.
        QTest::newRow("damaged") << quint8(0xFE) << false << "连接失败";
    }

    void handshakeSetsTheStatusLine() {
        QFETCH(quint8, status);
        QFETCH(bool, connected);
        QFETCH(QString, statusLine);
        window->btnConnect->click();
        // Waits for the request and takes it off the line, so the reply below cannot arrive before
        // the program has asked for it.
        QCOMPARE(board->Read(ConnectFrame.size()).toHex(' '), ConnectFrame.toHex(' '));
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板")); // nothing changes before the reply

        board->Write(ConnectReply(status));
        QTRY_COMPARE(window->stStatus->text(), statusLine);
        QCOMPARE(window->Connected(), connected);
        // The port stays open even when the board refuses. Connected() alone tells whether the
        // handshake succeeded.
        QVERIFY(window->Link().commBoard().PortOpen());
        QVERIFY(boxes->shown.isEmpty());
    }

    void opensTheChosenPortAndSpeed() {
        // Has to come before the click, which opens the port with the speed then chosen.
        window->cbv->setCurrentText(QStringLiteral("57600"));
        window->btnConnect->click();
        QCOMPARE(window->Link().commBoard().CommPort(), 1);
        QCOMPARE(window->Link().commBoard().Settings(), QStringLiteral("57600,n,8,1"));
        // Checks the speed on the line itself, beyond the settings text that asks for it.
        QCOMPARE(window->Link().commBoard().Line().baudRate, 57600);
        QCOMPARE(board->Read(ConnectFrame.size()), ConnectFrame);
    }

    void staleBytesBeforeOpeningAreDropped() {
        board->Write(ConnectReply(0x00)); // nobody has the port open yet
        window->btnConnect->click();
        board->Read(ConnectFrame.size());
        // Leaves time for the old reply to be handled if it had survived the opening. Its status
        // 00 would then have turned the line to connected.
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
        QCOMPARE(board->Read(ConnectFrame.size()), ConnectFrame);
        // Tested between request and reply: the second click has to drop the earlier connection at
        // once, not keep it until the board answers.
        QVERIFY(!window->Connected());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
        board->Write(ConnectReply(0x00));
        QTRY_VERIFY(window->Connected());
    }

    void portThatCannotOpenIsReported() {
        // Starting connected shows that a failed opening also ends the earlier connection, rather
        // than merely failing to make a new one.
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
        // Closing the master end is how a pseudo-terminal imitates an adapter being pulled out.
        board->Close();
        QTRY_VERIFY(!window->Link().commBoard().PortOpen());
        QTest::qWait(200); // any repeated report would show up meanwhile
        QCOMPARE(boxes->shown.size(), 1);
        QVERIFY2(boxes->shown[0].text.contains(board->SlavePath()), qPrintable(boxes->shown[0].text));
        QVERIFY(!window->Connected());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
    }

    void eachReplyIsAnnouncedAndHandledOnce() {
        QList<quint8> announced; // the statuses of the replies the link announced
        connect(&window->Link(), &BoardLink::ReplyReceived, window,
                [&](const Reply &reply) { announced << reply.status; });
        // Counts the replies the window has handled, while the list above collects those the link
        // announced; the two must agree.
        QSignalSpy handled(window, &TFrmMain::ReplyHandled);
        window->btnConnect->click();
        board->Read(ConnectFrame.size());

        const QByteArray split = ConnectReply(0x00);
        board->Write(split.left(3));
        QTest::qWait(50); // the rest arrives in a later chunk
        board->Write(split.mid(3));
        // Two replies in one write: together with the split one, both ways in which chunks and
        // frames can disagree are covered, and three replies are due.
        board->Write(ConnectReply(0x01) + ConnectReply(0x00));
        QTRY_COMPARE(handled.size(), 3);
        QTest::qWait(100); // a reply announced twice would show up meanwhile
        QCOMPARE(announced, (QList<quint8>{0x00, 0x01, 0x00}));
        QCOMPARE(handled.size(), 3);
    }

    void unknownCommandChangesNothing() {
        Connect();
        // A complete frame with command B0, which the window does not know.
        board->Write(QByteArray::fromHex("0203B000B303"));
        // Status 01 is chosen because it changes the text. After Connect(), another 00 would leave
        // the line as it was and prove nothing.
        board->Write(ConnectReply(0x01)); // a known reply behind it still arrives
        QTRY_COMPARE(window->stStatus->text(), QStringLiteral("连接失败"));
    }

private:
    void Connect() { played->Connect(); }

    // Owns the terminal, the recorder and the window; the pointers below are null until init has
    // run.
    std::unique_ptr<PlayedBoardWindow> played;
    PseudoTerminal *board = nullptr;
    MessageRecorder *boxes = nullptr;
    TFrmMain *window = nullptr;
};

QTEST_MAIN(tst_Connection)
#include "tst_Connection.moc"
