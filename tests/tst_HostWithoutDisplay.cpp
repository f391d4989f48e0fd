// quorvan-host started where there is no display, or one named that does not answer: one clear line and
// exit code 1 instead of Qt's abort, while --help still works; and a language it does not have, named with
// the ones it has.

#include <QProcess>
#include <QtTest>

// Runs the built host program as a child process, once per data row, and checks how it ends and
// what it prints. The test first strips the display variables from the inherited environment, then
// adds the row's own settings, so the result does not depend on the desktop it runs on. The rows
// that need a missing display exist on Unix systems other than Darwin; the others run everywhere.
class tst_HostWithoutDisplay : public QObject {
    Q_OBJECT

private slots:
    void startsWithoutDisplay_data();
    void startsWithoutDisplay();
};

void tst_HostWithoutDisplay::startsWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE, beside a display-less environment
    QTest::addColumn<int>("exitCode");
    // An empty text in this column or the next matches whatever was printed, so it leaves that
    // stream unchecked.
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Only X11 and Wayland systems can be without a display.
    const QString noDisplay = QStringLiteral("no display to show the window on");
    QTest::newRow("plain start") << QStringList{} << QStringList{} << 1 << QString() << noDisplay;
    QTest::newRow("DISPLAY naming no server")
        << QStringList{} << QStringList{QStringLiteral("DISPLAY=:97")} << 1 << QString() << noDisplay;
    QTest::newRow("WAYLAND_DISPLAY that is not there")
        << QStringList{} << QStringList{QStringLiteral("WAYLAND_DISPLAY=quorvan-none")} << 1 << QString() << noDisplay;
    QTest::newRow("xcb asked for, no display")
        << QStringList{} << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} << 1 << QString() << noDisplay;
#endif
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringList{} << 0
                            << QStringLiteral("--com1 <PATH>") << QString();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QStringList{} << 0
                               << QStringLiteral("quorvan-host") << QString();
    // The offscreen platform needs no display, so the start gets past that point and the unknown
    // language is what ends it.
    QTest::newRow("unknown language") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                     QStringLiteral("--lang"), QStringLiteral("fr")}
                                      << QStringList{} << 1 << QString()
                                      << QStringLiteral("unknown language 'fr' for --lang; use one of: zh, en");
}

void tst_HostWithoutDisplay::startsWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);

    QProcessEnvironment started = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        started.remove(QLatin1String(variable));
    // Splits at the first `=` and keeps later ones in the value: "DISPLAY=:97" sets DISPLAY to
    // ":97".
    for (const QString &setting : environment)
        started.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QProcess host;
    host.setProcessEnvironment(started);
    host.start(QStringLiteral(QUORVAN_HOST_EXECUTABLE), arguments);
    // Fails too if the program could not be started, or if it opened its window and kept running
    // past ten seconds.
    QVERIFY(host.waitForFinished(10000));

    // Must come before the exit code, which means nothing after a crash; Qt's abort would show up
    // here as CrashExit.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), exitCode);
    QVERIFY(QString::fromLocal8Bit(host.readAllStandardOutput()).contains(stdoutHas));
    const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
    QVERIFY2(errors.contains(stderrHas), qPrintable(errors));
    // Looks at the expected text, not the output, to pick the display rows. One line break means
    // one line in all.
    if (stderrHas.startsWith(QLatin1String("no display")))
        QCOMPARE(errors.count(u'\n'), 1); // the one line, nothing of Qt's
}

QTEST_APPLESS_MAIN(tst_HostWithoutDisplay)
#include "tst_HostWithoutDisplay.moc"
