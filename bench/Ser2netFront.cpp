/*
 * Writes one ser2net configuration with a connection per device, runs ser2net on it as a child
 * process, and returns from the constructor once each port is listening. A port is chosen per
 * device and goes into both the configuration and the address list, which keeps the addresses in
 * device order. The configuration and the pid file live in the temporary folder, so the process
 * has to end before that folder is removed.
 */
#include "Ser2netFront.h"

#include "Ser2netServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <stdexcept>

namespace {
constexpr int ListeningCheckMs = 50;

// Each arg() call fills the lowest-numbered marker left, so the calls must stay in the order %1 to
// %4. A device /dev/pts/3 at 115200 baud becomes "serialdev,/dev/pts/3,115200n81,local".
QString Connection(int index, quint16 port, const QString &device, int baud) {
    return QStringLiteral("connection: &line%1\n"
                          "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                          "  connector: serialdev,%3,%4n81,local\n"
                          "  options:\n"
                          "    kickolduser: true\n"
                          "    chardelay: false\n")
        .arg(index)
        .arg(port)
        .arg(device)
        .arg(baud);
}
} // namespace

Ser2netFront::Ser2netFront(const QStringList &devices, int baud) {
    // With paths given, findExecutable searches just these and not PATH, which often lacks
    // /usr/sbin for ordinary users.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty())
        throw std::runtime_error("ser2net is not installed (scripts/install-deps installs it)");
    QString configuration = QStringLiteral("%YAML 1.1\n---\n");
    std::vector<quint16> ports;
    for (const QString &device : devices) {
        ports.push_back(Ser2netServer::FreePort());
        // The size is taken after push_back, so the connections are named line1, line2 and so on,
        // each alias unique in the file.
        configuration += Connection(static_cast<int>(ports.size()), ports.back(), device, baud);
        deviceAddresses << QStringLiteral("rfc2217://127.0.0.1:%1").arg(ports.back());
    }
    const QString configPath = folder.filePath(QStringLiteral("ser2net.yaml"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration.toUtf8()) < 0)
        throw std::runtime_error("Cannot write " + configPath.toStdString());
    // Closing flushes the buffered text, so the file is complete before ser2net reads it.
    config.close();

    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // -n: stay in the foreground; -u: no UUCP lock files; -P: a pid file of its own, not the system's.
    process.start(program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), configPath,
                            QStringLiteral("-P"), folder.filePath(QStringLiteral("ser2net.pid"))});
    if (!process.waitForStarted(StartTimeoutMs))
        throw std::runtime_error("ser2net did not start: " + process.errorString().toStdString());
    // A started process may not have opened its ports yet, so each one is awaited before the
    // addresses can be used.
    for (const quint16 port : ports)
        WaitUntilListening(port);
}

Ser2netFront::~Ser2netFront() {
    if (process.state() == QProcess::NotRunning)
        return;
    // The wait after the kill reaps the child while its folder still exists.
    process.kill();
    process.waitForFinished(StartTimeoutMs);
}

// Polls every 50 ms with a fresh 10 s limit for each port. A throw from here leaves the
// constructor, so ~Ser2netFront does not run and QProcess's own destructor ends the child.
void Ser2netFront::WaitUntilListening(quint16 port) {
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        if (Ser2netServer::IsListening(port))
            return;
        QThread::msleep(ListeningCheckMs);
    }
    throw std::runtime_error("ser2net is not listening on port " + std::to_string(port));
}
