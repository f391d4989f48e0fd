// The CLI's session against a line the test holds, with no board process in between: the moment the board goes
// away is the test's to choose.
#include "PseudoTerminal.h"

#include "cli/ExitCodes.h"
#include "cli/Session.h"
#include "protocol/CommandCodes.h"

#include <QtTest>

class tst_CliSession : public QObject {
    Q_OBJECT

private slots:
    void boardGoneBetweenRequestsIsALostPort();
};

// The board goes away after the port was opened and before the next request, and no event is handled in between:
// dropping what arrived unclaimed is what finds the device gone, and the send then meets a closed port. The
// request reports the loss, its cause.
void tst_CliSession::boardGoneBetweenRequestsIsALostPort() {
    PseudoTerminal line;
    BoardLink link(PortBindings{line.SlavePath(), {}});
    Session session(link, Session::Timing{500, 500}, [&link] { link.OpenPort(1, QStringLiteral("19200")); });
    session.Open();
    line.Close();
    try {
        session.Exchange(Cmd::ReadSerial15693, {});
        QFAIL("A request on a port whose device went away succeeded");
    } catch (const CliError &error) {
        QCOMPARE(error.code, ExitCode::PortProblem);
        QVERIFY2(error.message.contains(QStringLiteral("was lost")), qPrintable(error.message));
    }
}

QTEST_GUILESS_MAIN(tst_CliSession)
#include "tst_CliSession.moc"
