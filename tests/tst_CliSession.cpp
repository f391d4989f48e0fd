// The CLI's session against a line the test holds, with no board process in between: the moment the board goes
// away is the test's to choose.
#include "PseudoTerminal.h"

#include "operations/ExitCodes.h"
#include "operations/Session.h"
#include "protocol/CommandCodes.h"
#include "protocol/ReplyEncoder.h"

#include <QtTest>

Q_DECLARE_METATYPE(ExchangeFailure::Kind)

class tst_CliSession : public QObject {
    Q_OBJECT

private slots:
    void boardGoneBetweenRequestsIsALostPort();
    void aLineThatKeepsSendingIsToldForWhatItHeldBack_data();
    void aLineThatKeepsSendingIsToldForWhatItHeldBack();
    void aFailureCarriesWhatHappened_data();
    void aFailureCarriesWhatHappened();
};

namespace {
QByteArray ReplyFrame(std::uint8_t cmd, std::uint8_t status, ReplyChecksum checksum = ReplyChecksum::Correct) {
    const std::vector<std::uint8_t> frame = BuildReply(cmd, status, {}, checksum);
    return {reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size())};
}
} // namespace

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

void tst_CliSession::aLineThatKeepsSendingIsToldForWhatItHeldBack_data() {
    QTest::addColumn<bool>("another");
    QTest::addColumn<QString>("heldBack");
    QTest::newRow("another request") << true << "the next request was not sent";
    QTest::newRow("the end") << false << "the port was closed while it still sent";
}

// A request goes unanswered, and the line then brings noise without end: the wait for a quiet line gives up, and
// says what it held back, another request or the port's closing, and nothing else.
void tst_CliSession::aLineThatKeepsSendingIsToldForWhatItHeldBack() {
    QFETCH(bool, another);
    QFETCH(QString, heldBack);
    PseudoTerminal line;
    BoardLink link(PortBindings{line.SlavePath(), {}});
    Session session(link, Session::Timing{50, 50}, [&link] { link.OpenPort(1, QStringLiteral("19200")); });
    try {
        session.Exchange(Cmd::ReadSerial15693, {});
        QFAIL("A request on a silent line was answered");
    } catch (const CliError &error) {
        QCOMPARE(error.code, ExitCode::NoReply);
    }
    QTimer noise;
    connect(&noise, &QTimer::timeout, this, [&line] { line.Write(QByteArray(4, '\x55')); });
    noise.start(10);
    try {
        if (another)
            session.Exchange(Cmd::ReadSerial15693, {});
        else
            session.Finish();
        QFAIL("A line that kept sending was taken for quiet");
    } catch (const CliError &error) {
        QCOMPARE(error.code, ExitCode::DamagedReply);
        QVERIFY2(error.message.endsWith(QStringLiteral("after a request went unanswered; ") + heldBack),
                 qPrintable(error.message));
    }
}

void tst_CliSession::aFailureCarriesWhatHappened_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ExchangeFailure::Kind>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("ms");
    QTest::newRow("no reply") << QByteArray() << ExchangeFailure::Kind::NoReply << 0 << 300;
    QTest::newRow("only a damaged reply") << ReplyFrame(Cmd::ReadSerial15693, 0x00, ReplyChecksum::Spoiled)
                                          << ExchangeFailure::Kind::UnfitReply << 0 << 300;
    QTest::newRow("a failure status") << ReplyFrame(Cmd::ReadSerial15693, 0x0A) << ExchangeFailure::Kind::FailureStatus
                                      << 0x0A << 0;
}

// Beside the CLI's message, a failure carries what happened, for the window to say in its own words: the kind, the
// device, the command, the status and the time waited.
void tst_CliSession::aFailureCarriesWhatHappened() {
    QFETCH(QByteArray, reply);
    QFETCH(ExchangeFailure::Kind, kind);
    QFETCH(int, status);
    QFETCH(int, ms);
    PseudoTerminal line;
    BoardLink link(PortBindings{line.SlavePath(), {}});
    Session session(link, Session::Timing{300, 300}, [&link] { link.OpenPort(1, QStringLiteral("19200")); });
    session.Open();
    if (!reply.isEmpty())
        QTimer::singleShot(50, this, [&line, reply] { line.Write(reply); });
    try {
        session.Require(Cmd::ReadSerial15693, {});
        QFAIL("The request succeeded");
    } catch (const ExchangeError &error) {
        QCOMPARE(error.failure.kind, kind);
        QCOMPARE(error.failure.device, link.commBoard().DevicePath());
        QCOMPARE(error.failure.cmd, Cmd::ReadSerial15693);
        QCOMPARE(int{error.failure.status}, status);
        QCOMPARE(error.failure.ms, ms);
    }
}

QTEST_GUILESS_MAIN(tst_CliSession)
#include "tst_CliSession.moc"
