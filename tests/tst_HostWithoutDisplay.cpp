// quorvan-host started where there is no display: a clear word and exit code 1 instead of Qt's abort,
// while --help still works; and a language it does not have, named with the ones it has.

#include <QProcess>
#include <QtTest>

class tst_HostWithoutDisplay : public QObject {
    Q_OBJECT

private slots:
    void startsWithoutDisplay_data();
    void startsWithoutDisplay();
};

void tst_HostWithoutDisplay::startsWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Only X11 and Wayland systems can be without a display.
    QTest::newRow("plain start") << QStringList{} << 1 << QString()
                                 << QStringLiteral("no display to show the window on");
#endif
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--com1 <PATH>")
                            << QString();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("quorvan-host")
                               << QString();
    QTest::newRow("unknown language") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                     QStringLiteral("--lang"), QStringLiteral("fr")}
                                      << 1 << QString()
                                      << QStringLiteral("unknown language 'fr' for --lang; use one of: zh, en");
}

void tst_HostWithoutDisplay::startsWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(QUORVAN_HOST_EXECUTABLE), arguments);
    QVERIFY(host.waitForFinished(10000));

    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), exitCode);
    QVERIFY(QString::fromLocal8Bit(host.readAllStandardOutput()).contains(stdoutHas));
    QVERIFY(QString::fromLocal8Bit(host.readAllStandardError()).contains(stderrHas));
}

QTEST_APPLESS_MAIN(tst_HostWithoutDisplay)
#include "tst_HostWithoutDisplay.moc"
