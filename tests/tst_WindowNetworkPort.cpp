// The window with its port on the network: the virtual board behind ser2net on 127.0.0.1, named by --com1 as a
// socket:// or rfc2217:// address.
#include "MessageRecorder.h"
#include "PtyBoard.h"
#include "Ser2netServer.h"
#include "ui/ApplicationSetup.h"
#include "ui/SpinField.h"
#include "ui/untFrmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

class tst_WindowNetworkPort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    void readsAndLosesTheBoardThroughTheNetwork_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("socket") << "socket";
        QTest::newRow("rfc2217") << "rfc2217";
    }

    void readsAndLosesTheBoardThroughTheNetwork() {
        QFETCH(QString, kind);
        PtyBoard board;
        QVERIFY2(board.start(), qPrintable(board.errorString()));
        Ser2netServer server;
        QVERIFY2(server.start(board.path(), 19200), qPrintable(server.errorString()));
        const QString address = kind == u"socket" ? server.socketAddress() : server.rfc2217Address();
        MessageRecorder boxes;
        TFrmMain window(PortBindings{address, {}});
        window.btnConnect->click();
        QTRY_VERIFY2(window.stStatus->text() == QStringLiteral("连接成功"),
                     boxes.shown.isEmpty() ? "no message" : qPrintable(boxes.shown[0].text));

        window.edtUID1->setText(QStringLiteral("78563412000104E0"));
        window.seStart->setValue(2);
        window.seNumber->setValue(3);
        window.Button1->click();
        QTRY_COMPARE(window.edtRead15693->text(), QStringLiteral("020202020303030304040404"));
        QVERIFY(boxes.shown.isEmpty());

        server.kill();
        QTRY_COMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].text.contains(QStringLiteral("The connection to %1 was lost").arg(address)),
                 qPrintable(boxes.shown[0].text));
        QVERIFY(!window.Link().commBoard().PortOpen());
    }

    void anAddressThatRefusesSaysSo() {
        MessageRecorder boxes;
        TFrmMain window(PortBindings{QStringLiteral("socket://127.0.0.1:1"), {}});
        window.btnConnect->click();
        QTRY_COMPARE(boxes.shown.size(), 1);
        QVERIFY2(
            boxes.shown[0].text.contains(QStringLiteral("Cannot connect to socket://127.0.0.1:1: Connection refused")),
            qPrintable(boxes.shown[0].text));
        QVERIFY(!window.Link().commBoard().PortOpen());
    }
};

QTEST_MAIN(tst_WindowNetworkPort)
#include "tst_WindowNetworkPort.moc"
