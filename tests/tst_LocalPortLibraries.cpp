// A program on a local serial port loads no network library: quorvan-cli during a watch on the virtual board, and the
// window, map none of Qt Network, Kerberos, GSSAPI and the proxy library, as the system's map of each running
// process tells.
#include "CliSupport.h"
#include "PtyBoard.h"

#include <QFile>
#include <QtTest>

#include <csignal>

namespace {
// The libraries Qt Network brings, by the start of their file names.
const QStringList NetworkLibraries{QStringLiteral("libQt6Network"), QStringLiteral("libkrb5"),
                                   QStringLiteral("libk5crypto"), QStringLiteral("libgssapi"),
                                   QStringLiteral("libproxy")};

QStringList MappedLibraries(qint64 processId) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(processId));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (const QString file = QString::fromUtf8(line).section(u'/', -1); file.contains(QLatin1String(".so")))
            files << file;
    files.removeDuplicates();
    return files;
}

// The mapped files of the libraries named, by the start of their file names.
QStringList Among(const QStringList &mapped, const QStringList &libraries) {
    QStringList found;
    for (const QString &file : mapped)
        for (const QString &library : libraries)
            if (file.startsWith(library))
                found << file;
    return found;
}
} // namespace

class tst_LocalPortLibraries : public QObject {
    Q_OBJECT

private slots:
    void cliWatchingALocalPortMapsNoNetworkLibrary() {
        PtyBoard board;
        QVERIFY2(board.start(), qPrintable(board.errorString()));
        QProcess cli;
        StartCli(cli, {QStringLiteral("-p"), board.path(), QStringLiteral("--trace"), QStringLiteral("watch")});
        // The board's answer to the greeting: the port is open and the watch under way.
        QByteArray trace;
        QTRY_VERIFY2_WITH_TIMEOUT((trace += cli.readAllStandardError()).contains(" RX "), trace.constData(), 10000);
        const QStringList mapped = MappedLibraries(cli.processId());
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        Finished(cli);
        QVERIFY2(!Among(mapped, {QStringLiteral("libQt6SerialPort")}).isEmpty(), qPrintable(mapped.join(u' ')));
        QCOMPARE(Among(mapped, NetworkLibraries), QStringList());
    }

    void windowMapsNoNetworkLibrary() {
        PtyBoard board;
        QVERIFY2(board.start(), qPrintable(board.errorString()));
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(QUORVAN_HOST_EXECUTABLE), {QStringLiteral("--com1"), board.path()});
        QVERIFY(host.waitForStarted());
        // Its platform plugin loaded: the window is being built; what it loads on the way is mapped by the time it
        // waits for events.
        QTRY_VERIFY_WITH_TIMEOUT(!Among(MappedLibraries(host.processId()), {QStringLiteral("libqoffscreen")}).isEmpty(),
                                 10000);
        QTest::qWait(1000);
        const QStringList mapped = MappedLibraries(host.processId());
        host.kill();
        host.waitForFinished();
        QVERIFY2(!Among(mapped, {QStringLiteral("libQt6Widgets")}).isEmpty(), qPrintable(mapped.join(u' ')));
        QCOMPARE(Among(mapped, NetworkLibraries), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_LocalPortLibraries)
#include "tst_LocalPortLibraries.moc"
