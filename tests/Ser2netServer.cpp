#include "Ser2netServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

quint16 Ser2netServer::FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// /proc/net/tcp lists a listening socket as 0100007F:PORT in state 0A.
bool Ser2netServer::IsListening(quint16 port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) { // its size shows as 0: read it whole
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}

namespace {
QString Connection(const QString &name, const QString &accepter, const QString &devicePath, int baud,
                   Ser2netServer::Forwarding forwarding) {
    return QStringLiteral("connection: &%1\n"
                          "  accepter: %2\n"
                          "  connector: serialdev,%3,%4n81,local\n"
                          "  options:\n"
                          "    kickolduser: true\n"
                          "%5")
        .arg(name, accepter, devicePath)
        .arg(baud)
        .arg(forwarding == Ser2netServer::Forwarding::AtOnce ? QStringLiteral("    chardelay: false\n") : QString());
}
} // namespace

Ser2netServer::~Ser2netServer() {
    kill();
}

bool Ser2netServer::start(const QString &devicePath, int baud, Forwarding forwarding) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty()) {
        error = QStringLiteral("ser2net is not installed (scripts/install-deps installs it)");
        return false;
    }
    socketPort = FreePort();
    rfc2217Port = FreePort();
    const QString configPath = folder.filePath(QStringLiteral("ser2net.yaml"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    config.write(QStringLiteral("%YAML 1.1\n---\n%1%2")
                     .arg(Connection(QStringLiteral("raw"), QStringLiteral("tcp,127.0.0.1,%1").arg(socketPort),
                                     devicePath, baud, forwarding),
                          Connection(QStringLiteral("rfc2217"),
                                     QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1").arg(rfc2217Port), devicePath,
                                     baud, forwarding))
                     .toUtf8());
    config.close();

    // What it says of itself (such as that it found no mDNS service) is not the test's.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // -n: stay in the foreground; -u: no UUCP lock files; -P: a pid file of its own, not the system's.
    process.start(program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), configPath,
                            QStringLiteral("-P"), folder.filePath(QStringLiteral("ser2net.pid"))});
    if (!process.waitForStarted(StartTimeoutMs)) {
        error = QStringLiteral("ser2net did not start: %1").arg(process.errorString());
        return false;
    }
    return WaitUntilListening(socketPort) && WaitUntilListening(rfc2217Port);
}

// Told by the system's table of sockets, not by connecting: a connection makes ser2net open the device, and one
// made just after it closed it again may be turned away.
bool Ser2netServer::WaitUntilListening(quint16 port) {
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        if (IsListening(port))
            return true;
        QThread::msleep(50);
    }
    error = QStringLiteral("ser2net is not listening on port %1").arg(port);
    return false;
}

void Ser2netServer::kill() {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(StartTimeoutMs);
}
