// quorvan-cli with the board behind ser2net on 127.0.0.1, through both kinds of network address: the same
// answers as on the local device, frames full of 0xFF intact through Telnet, the speed set on the far side, a
// server that goes away mid-run, addresses that cannot be reached, and Ctrl+C while the far side keeps it waiting.
#include "CliSupport.h"
#include "PtyBoard.h"
#include "Ser2netServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString Key = QStringLiteral("5C1E8A3B72D4");
constexpr int SideBaud = 4800; // where ser2net's side of the line starts
constexpr int TagBytes = 64 * 4;

QStringList Words(const QString &line) {
    return line.split(u' ', Qt::SkipEmptyParts);
}

QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

void AddBothKinds() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("socket") << "socket";
    QTest::newRow("rfc2217") << "rfc2217";
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A port on 127.0.0.1 that never answers a connect: it listens, and its queue of connections not yet accepted is
// full.
class UnansweredPort {
public:
    UnansweredPort() : listener(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(listener, 0) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        filler.connectToHost(QHostAddress::LocalHost, port); // takes the queue's one place
        filler.waitForConnected(1000);
    }
    ~UnansweredPort() { ::close(listener); }
    UnansweredPort(const UnansweredPort &) = delete;
    UnansweredPort &operator=(const UnansweredPort &) = delete;

    quint16 Port() const { return port; }

private:
    int listener;
    quint16 port = 0;
    QTcpSocket filler;
};
} // namespace

class tst_NetworkPort : public QObject {
    Q_OBJECT

private slots:
    void answersAsTheLocalDevice_data();
    void answersAsTheLocalDevice();
    void framesFullOfFfArriveWhole_data();
    void framesFullOfFfArriveWhole();
    void speedIsSetOnTheFarSide_data();
    void speedIsSetOnTheFarSide();
    void serverStoppedMidDumpIsALostPort_data();
    void serverStoppedMidDumpIsALostPort();
    void unreachableAddressesFailAtOnce_data();
    void unreachableAddressesFailAtOnce();
    void secondClientIsRefusedInOneMessage_data();
    void secondClientIsRefusedInOneMessage();
    void ctrlCEndsAWaitForTheFarSideAtOnce_data();
    void ctrlCEndsAWaitForTheFarSideAtOnce();

private:
    // A board with the options, behind ser2net; false (with the reason in a failure) when either did not start.
    bool StartBoardBehindServer(const QStringList &boardOptions = {});
    QString Address(const QString &kind) const {
        return kind == u"socket" ? server->socketAddress() : server->rfc2217Address();
    }
    QString InFolder(const QString &name) const { return folder.filePath(name); }

    std::unique_ptr<PtyBoard> board;
    std::unique_ptr<Ser2netServer> server;
    QTemporaryDir folder;
};

bool tst_NetworkPort::StartBoardBehindServer(const QStringList &boardOptions) {
    server.reset(); // ser2net first: it holds the board's device
    board = std::make_unique<PtyBoard>();
    server = std::make_unique<Ser2netServer>();
    if (!board->start(boardOptions)) {
        qWarning("%s", qPrintable(board->errorString()));
        return false;
    }
    if (!server->start(board->path(), SideBaud)) {
        qWarning("%s", qPrintable(server->errorString()));
        return false;
    }
    return true;
}

void tst_NetworkPort::answersAsTheLocalDevice_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command"); // FILE stands for a file the command writes
    const QStringList commands{QStringLiteral("card-serial"), QStringLiteral("card-read --key %1 1 0").arg(Key),
                               QStringLiteral("card-dump --key %1 -o FILE.json").arg(Key),
                               QStringLiteral("dump -o FILE.json"), QStringLiteral("read 0 64")};
    for (const QString &kind : {QStringLiteral("socket"), QStringLiteral("rfc2217")})
        for (const QString &command : commands)
            QTest::addRow("%s %s", qPrintable(kind), qPrintable(command)) << kind << command;
}

void tst_NetworkPort::answersAsTheLocalDevice() {
    QFETCH(QString, kind);
    QFETCH(QString, command);
    QVERIFY(StartBoardBehindServer());

    const QTemporaryDir files; // of this row alone
    const auto run = [&](const QString &port, const QString &file) {
        const QString path = files.filePath(file);
        QString line = command;
        CliRun result =
            RunCli(QStringList{QStringLiteral("-p"), port} + Words(line.replace(QStringLiteral("FILE"), path)));
        result.out.replace(path, QStringLiteral("FILE"));
        return std::pair{result, Contents(path + QStringLiteral(".json"))};
    };
    const auto [local, localFile] = run(board->path(), QStringLiteral("local"));
    const auto [far, farFile] = run(Address(kind), kind);
    QCOMPARE(local.exitCode, 0);
    QCOMPARE(far.exitCode, 0);
    QCOMPARE(far.err, QString());
    QCOMPARE(far.out, local.out);
    QCOMPARE(farFile, localFile);
}

void tst_NetworkPort::framesFullOfFfArriveWhole_data() {
    AddBothKinds();
}

// Every request and reply carries 0xFF: in the tag's identifier, and in every block written and read back.
void tst_NetworkPort::framesFullOfFfArriveWhole() {
    QFETCH(QString, kind);
    QVERIFY(StartBoardBehindServer({QStringLiteral("--uid"), QStringLiteral("E004FFFFFFFFFFFF")}));
    const QString full = InFolder(QStringLiteral("full.bin"));
    const QString back = InFolder(kind + QStringLiteral("-back.bin"));
    const QString local = InFolder(kind + QStringLiteral("-local.bin"));
    QVERIFY(WriteFile(full, QByteArray(TagBytes, '\xFF')));

    const CliRun restore = RunCli({QStringLiteral("-p"), Address(kind), QStringLiteral("restore"), full});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    const CliRun dump =
        RunCli({QStringLiteral("-p"), Address(kind), QStringLiteral("dump"), QStringLiteral("-o"), back});
    QVERIFY2(dump.exitCode == 0, qPrintable(dump.err));
    QCOMPARE(Contents(back), QByteArray(TagBytes, '\xFF'));
    // What the board holds, read without the network. ser2net lets go of the device a moment after its client
    // left, and may meanwhile take the board's replies: it is stopped first.
    server->kill();
    QCOMPARE(
        RunCli({QStringLiteral("-p"), board->path(), QStringLiteral("dump"), QStringLiteral("-o"), local}).exitCode, 0);
    QCOMPARE(Contents(local), QByteArray(TagBytes, '\xFF'));
}

void tst_NetworkPort::speedIsSetOnTheFarSide_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("settings"); // the line's settings the board saw at each change, in its journal
    QTest::newRow("set through rfc2217") << "rfc2217" << QStringList{"57600 8N1"};
    QTest::newRow("left as it was through a raw socket")
        << "socket" << QStringList{QStringLiteral("%1 8N1").arg(SideBaud)};
}

// The board records the settings of its line as each request comes in, when they changed.
void tst_NetworkPort::speedIsSetOnTheFarSide() {
    QFETCH(QString, kind);
    QFETCH(QStringList, settings);
    const QString journal = InFolder(kind + QStringLiteral("-line.jsonl"));
    QVERIFY(StartBoardBehindServer({QStringLiteral("--journal"), journal}));
    const CliRun read = RunCli({QStringLiteral("-p"), Address(kind), QStringLiteral("-b"), QStringLiteral("57600"),
                                QStringLiteral("read"), QStringLiteral("0"), QStringLiteral("62")});
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));

    QStringList seen;
    for (const QByteArray &line : Contents(journal).split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record[u"event"].toString() == u"line")
            seen << record[u"settings"].toString();
    }
    QCOMPARE(seen, settings);
}

void tst_NetworkPort::serverStoppedMidDumpIsALostPort_data() {
    AddBothKinds();
}

void tst_NetworkPort::serverStoppedMidDumpIsALostPort() {
    QFETCH(QString, kind);
    QVERIFY(StartBoardBehindServer({QStringLiteral("--delay"), QStringLiteral("300")}));
    const QString path = InFolder(kind + QStringLiteral("-lost.json"));
    QProcess cli;
    StartCli(cli, {QStringLiteral("-p"), Address(kind), QStringLiteral("--trace"), QStringLiteral("dump"),
                   QStringLiteral("-o"), path});
    // Stopped once the board has answered the greeting: the dump's reads are still to come.
    QByteArray trace;
    QTRY_VERIFY2_WITH_TIMEOUT((trace += cli.readAllStandardError()).contains(" RX "), trace.constData(), 10000);
    server->kill();
    const CliRun result = Finished(cli);
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(QStringLiteral("The connection to %1 was lost").arg(Address(kind))),
             qPrintable(result.err));
    QVERIFY(!QFile::exists(path));
}

void tst_NetworkPort::unreachableAddressesFailAtOnce_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    QTest::newRow("refused")
        << QStringLiteral("socket://127.0.0.1:%1").arg(closed) << 3
        << QStringLiteral("Cannot connect to socket://127.0.0.1:%1: Connection refused").arg(closed);
    QTest::newRow("refused, telnet") << QStringLiteral("rfc2217://127.0.0.1:%1").arg(closed) << 3
                                     << QStringLiteral("Connection refused");
    QTest::newRow("no such host") << QStringLiteral("socket://no-such-host.invalid:2000") << 3
                                  << QStringLiteral("Cannot connect to socket://no-such-host.invalid:2000: ");
    QTest::newRow("no port number") << QStringLiteral("socket://127.0.0.1") << 2
                                    << QStringLiteral("Invalid network port \"socket://127.0.0.1\"");
    QTest::newRow("a path after it") << QStringLiteral("rfc2217://127.0.0.1:2000/x") << 2
                                     << QStringLiteral("Invalid network port");
}

void tst_NetworkPort::unreachableAddressesFailAtOnce() {
    QFETCH(QString, address);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const CliRun result = RunCli({QStringLiteral("-p"), address, QStringLiteral("serial")});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void tst_NetworkPort::secondClientIsRefusedInOneMessage_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("socket") << "socket"
                            << "The connection to %1 was lost: ";
    QTest::newRow("rfc2217") << "rfc2217"
                             << "Cannot use %1: the server closed the connection";
}

// ser2net gives the line to one client: while one holds it through the other accepter, a client is told so and
// closed at once. The CLI says it once, in its own words.
void tst_NetworkPort::secondClientIsRefusedInOneMessage() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QVERIFY(StartBoardBehindServer());
    const QString holder = Address(kind == u"socket" ? QStringLiteral("rfc2217") : QStringLiteral("socket"));
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, holder.section(u':', -1).toUShort());
    QVERIFY(first.waitForConnected(5000));
    QTest::qWait(300); // ser2net opens the line for it

    const CliRun refused = RunCli({QStringLiteral("-p"), Address(kind), QStringLiteral("serial")});
    QCOMPARE(refused.exitCode, 3);
    QVERIFY2(refused.err.startsWith(QStringLiteral("quorvan-cli: ") + message.arg(Address(kind))),
             qPrintable(refused.err));
    QCOMPARE(refused.err.count(u'\n'), 1);
}

void tst_NetworkPort::ctrlCEndsAWaitForTheFarSideAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    // Accepted, a Telnet server that does not answer waits out the 5 s it is allowed for each answer, a raw one the
    // greeting's time-out of 30 s; a connect that is never answered waits 5 s.
    for (const char *kind : {"rfc2217", "socket"}) {
        QTest::addRow("%s, accepted and silent", kind) << kind << true;
        QTest::addRow("%s, connect never answered", kind) << kind << false;
    }
}

void tst_NetworkPort::ctrlCEndsAWaitForTheFarSideAtOnce() {
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const UnansweredPort unanswered;
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, unanswered.Port());
    QVERIFY2(!probe.waitForConnected(300), "the full queue answered a connect");

    QProcess cli;
    StartCli(cli,
             {QStringLiteral("-p"),
              QStringLiteral("%1://127.0.0.1:%2").arg(kind).arg(accepted ? silent.serverPort() : unanswered.Port()),
              QStringLiteral("-t"), QStringLiteral("30000"), QStringLiteral("serial")});
    if (accepted)
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
    QTest::qWait(500); // well into the wait
    QCOMPARE(cli.state(), QProcess::Running);
    QElapsedTimer took;
    took.start();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    const CliRun run = Finished(cli);
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.err.contains(QStringLiteral("Interrupted (Ctrl+C)")), qPrintable(run.err));
    // A raw server's late greeting reply is waited for the line's own reply time, not the 30 s time-out.
    QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
}

QTEST_GUILESS_MAIN(tst_NetworkPort)
#include "tst_NetworkPort.moc"
