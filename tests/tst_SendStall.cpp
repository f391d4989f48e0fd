// A send whose output cannot drain: the far end of the pseudo-terminal stops reading, the line fills up
// and the window's write stalls. The wait ends after the frame's wire time and a margin, with an error
// report that names the port; the connection stays, and no second send starts inside the waiting one.

#include "PlayedBoardWindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

class tst_SendStall : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stalledSendEndsWithErrorAndKeepsConnection();
    void secondSendWhileWaitingIsRefused();

private:
    QByteArray TagInfoRequest() const;

    std::unique_ptr<PlayedBoardWindow> played;
};

namespace {
constexpr int StallLimitMs = 10000; // far above the wait's own limit at 4800 baud
} // namespace

void tst_SendStall::init() {
    played = std::make_unique<PlayedBoardWindow>();
    played->window.cbv->setCurrentText(QStringLiteral("4800"));
    played->Connect();
}

void tst_SendStall::cleanup() {
    played.reset();
}

QByteArray tst_SendStall::TagInfoRequest() const {
    return QByteArray::fromHex("020AA70000000000000000AD03");
}

void tst_SendStall::stalledSendEndsWithErrorAndKeepsConnection() {
    FillLine(played->board.SlavePath());

    QElapsedTimer waited;
    waited.start();
    played->window.Button3->click();

    QVERIFY(waited.elapsed() < StallLimitMs);
    QCOMPARE(played->boxes.shown.size(), 1);
    const MessageBoxRequest report = played->boxes.shown.constFirst();
    QCOMPARE(report.icon, MessageBoxRequest::Icon::Error);
    QVERIFY2(report.text.contains(played->board.SlavePath()) && report.text.contains(QStringLiteral("did not drain")),
             qPrintable(report.text));
    QVERIFY(played->window.Connected());
    QVERIFY(played->window.Link().commBoard().PortOpen());

    // The far end reads again: the request reported as failed never arrives whole, and the line works.
    QVERIFY(!played->board.Drain(200).contains(TagInfoRequest()));
    played->window.Button3->click();
    QCOMPARE(played->board.Read(TagInfoRequest().size()), TagInfoRequest());
    QCOMPARE(played->boxes.shown.size(), 1);
}

void tst_SendStall::secondSendWhileWaitingIsRefused() {
    FillLine(played->board.SlavePath());
    // A timer is no user input, so it fires inside the waiting send as a reply or another event would.
    QTimer::singleShot(100, &played->window, [this] { played->window.btnFind->click(); });

    played->window.Button3->click();

    QCOMPARE(played->boxes.shown.size(), 2);
    const QString refusal = played->boxes.shown.at(0).text;
    QVERIFY2(refusal.contains(QStringLiteral("still being sent")), qPrintable(refusal));
    QVERIFY(played->boxes.shown.at(1).text.contains(QStringLiteral("did not drain")));
}

QTEST_MAIN(tst_SendStall)
#include "tst_SendStall.moc"
