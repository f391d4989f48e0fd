// The time quorvan-cli waits for a reply unless --timeout is given: the wire time of the longest reply the board
// can send, every byte of it escaped, rounded up to the millisecond, and the board's margin of 250 ms.
#include "cli/CommandLine.h"

#include <QtTest>

class tst_CliTimeouts : public QObject {
    Q_OBJECT

private slots:
    void defaultFollowsTheSpeed_data();
    void defaultFollowsTheSpeed();
};

void tst_CliTimeouts::defaultFollowsTheSpeed_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("timeoutMs");
    // 513 bytes of 10 bits: 1068.75 ms at 4800 baud, 534.375 at 9600, 267.1875 at 19200, 89.0625 at 57600.
    QTest::newRow("4800") << 4800 << 1319;
    QTest::newRow("9600") << 9600 << 785;
    QTest::newRow("19200") << 19200 << 518;
    QTest::newRow("57600") << 57600 << 340;
}

void tst_CliTimeouts::defaultFollowsTheSpeed() {
    QFETCH(int, baud);
    QFETCH(int, timeoutMs);
    QCOMPARE(DefaultTimeoutMs(baud), timeoutMs);
}

QTEST_GUILESS_MAIN(tst_CliTimeouts)
#include "tst_CliTimeouts.moc"
