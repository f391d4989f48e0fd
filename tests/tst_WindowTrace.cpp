// The window's frame trace against a board played on a pseudo-terminal: its lines carry exactly the bytes the
// board received and sent, in the same format as the command line's trace.
#include "PlayedBoardWindow.h"
#include "TraceLines.h"
#include "link/TraceWriter.h"
#include "ui/ApplicationSetup.h"

#include <QLineEdit>

class tst_WindowTrace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    void traceShowsEveryFrameOnTheLine() {
        PlayedBoardWindow played;
        QString text;
        TraceWriter trace(&text);
        played.window.Link().SetTrace(&trace);
        played.Connect();

        played.window.btnFind->click();
        const QByteArray request = played.board.Read(6);
        const QByteArray noise = QByteArray::fromHex("55");
        const QByteArray reply = PlayedBoardWindow::Reply(0xA4, 0x00, QByteArray::fromHex("000078563412000104E0"));
        played.board.Write(noise + reply);
        QTRY_COMPARE(played.window.edtSeries->text(), QStringLiteral("78563412000104E0"));
        played.window.Link().SetTrace(nullptr);

        const std::vector<TraceLine> lines = ParseTrace(text);
        QCOMPARE(WireOf(lines, QStringLiteral("TX")).toHex(' '),
                 (PlayedBoardWindow::ConnectRequest + request).toHex(' '));
        QCOMPARE(WireOf(lines, QStringLiteral("RX")).toHex(' '),
                 (PlayedBoardWindow::Reply(0xA0, 0x00) + noise + reply).toHex(' '));
        QStringList meanings;
        for (const TraceLine &line : lines)
            meanings << line.direction + u' ' + line.meaning;
        QCOMPARE(meanings, QStringList({"TX A0 connect, payload 51 56", "RX A0 connect, status 00, no payload",
                                        "TX A4 tag serial, no payload", "RX dropped: bytes outside any frame",
                                        "RX A4 tag serial, status 00, payload 00 00 78 56 34 12 00 01 04 E0"}));
    }
};

QTEST_MAIN(tst_WindowTrace)
#include "tst_WindowTrace.moc"
