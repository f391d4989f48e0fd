/*
 * Checks the frame code as pure functions on byte arrays, with no window, port or event loop. Each
 * test takes its rows from the matching _data function. Requests are built as 02, LEN, CMD,
 * payload, CHK, 03, where CHK is the XOR of LEN, CMD and payload, and a 02, 03 or 10 between the
 * outer bytes gets a 10 in front. Replies are unpacked from frames whose stuffing is already
 * removed, and they carry a status byte after CMD. The last test covers the time that bytes need
 * on the line.
 */
#include "FrameTestSupport.h"
#include "WorkedFrames.h"

#include "protocol/CommandCodes.h"
#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"
#include "protocol/FrameEncoder.h"
#include "protocol/WireTime.h"

#include <QtTest>

class tst_FrameProtocol : public QObject {
    Q_OBJECT

private slots:
    void buildFrame_data();
    void buildFrame();
    void escapeLimit_data();
    void escapeLimit();
    void unpackFrame_data();
    void unpackFrame();
    void wireTime_data();
    void wireTime();
};

void tst_FrameProtocol::buildFrame_data() {
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");

    for (const WorkedRequest &worked : WorkedRequests)
        QTest::newRow(worked.name) << worked.cmd << QByteArray::fromHex(worked.payload)
                                   << QByteArray::fromHex(worked.frame);
    // LEN is the payload size plus 2, here 4, and CHK is 04 ^ A0 ^ 51 ^ 56 = A3.
    QTest::newRow("connect tag") << Cmd::Connect << QByteArray("QV") << QByteArray::fromHex("02 04 A0 51 56 A3 03");
    // LEN and CHK are computed before stuffing: one payload byte gives LEN 03 and CHK 03 ^ A0 ^ 10
    // = B3, and the added 10s count in neither.
    QTest::newRow("payload 10 and LEN 03 stuffed")
        << Cmd::Connect << QByteArray::fromHex("10") << QByteArray::fromHex("02 10 03 A0 10 10 B3 03");
    QTest::newRow("payload 03 stuffed") << Cmd::ReadSerial14443 << QByteArray::fromHex("03")
                                        << QByteArray::fromHex("02 10 03 A1 10 03 A1 03");
    // The payload is chosen to make the checksum itself special: 04 ^ A0 ^ A7 = 03. Unstuffed, it
    // would look like the end of the frame. The next two rows do the same for 02 and 10.
    QTest::newRow("CHK 03 stuffed before the closing 03")
        << Cmd::Connect << QByteArray::fromHex("A7 00") << QByteArray::fromHex("02 04 A0 A7 00 10 03 03");
    QTest::newRow("CHK 02 stuffed") << Cmd::Connect << QByteArray::fromHex("A6 00")
                                    << QByteArray::fromHex("02 04 A0 A6 00 10 02 03");
    QTest::newRow("CHK 10 stuffed") << Cmd::Connect << QByteArray::fromHex("B4 00")
                                    << QByteArray::fromHex("02 04 A0 B4 00 10 10 03");
    QTest::newRow("14 bytes: LEN 10 stuffed")
        << Cmd::ReadBlock14443 << QByteArray(14, '\0')
        << QByteArray::fromHex("02 10 10 A2") + QByteArray(14, '\0') + QByteArray::fromHex("B2 03");
    // LEN is 1A, or 26, from the 24 unstuffed bytes although 48 are sent. An even number of equal
    // bytes cancels out in the XOR, so CHK is 1A ^ A3 = B9.
    QTest::newRow("24 bytes of 10: every one stuffed")
        << Cmd::WriteBlock14443 << QByteArray(24, char(Frame::DLE))
        << QByteArray::fromHex("02 1A A3") + QByteArray(48, char(Frame::DLE)) + QByteArray::fromHex("B9 03");
}

void tst_FrameProtocol::buildFrame() {
    QFETCH(quint8, cmd);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);

    SendBuffer SendBuf;
    QCOMPARE(AsByteArray(BuildFrame(cmd, AsSpan(payload), SendBuf)).toHex(' '), frame.toHex(' '));
}

// The limit is 49 payload bytes counted after escaping, so the same number of input bytes may fit
// or not depending on their values.
void tst_FrameProtocol::escapeLimit_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("escaped"); // empty when the payload must be refused
    QTest::addColumn<bool>("fits");

    const QByteArray dle24(24, char(Frame::DLE));
    QTest::newRow("24 x 10 escape to 48") << dle24 << QByteArray(48, char(Frame::DLE)) << true;
    QTest::newRow("49 plain bytes fill the limit") << QByteArray(49, 'A') << QByteArray(49, 'A') << true;
    QTest::newRow("24 x 10 and one plain byte make 49")
        << dle24 + 'A' << QByteArray(48, char(Frame::DLE)) + 'A' << true;
    QTest::newRow("25 x 10 would make 50") << QByteArray(25, char(Frame::DLE)) << QByteArray() << false;
    // 49 input bytes, as in the row that fits, but the last one takes two places: 48 + 2 = 50.
    QTest::newRow("a stuffed byte after 48 plain ones")
        << QByteArray(48, 'A') + char(Frame::ETX) << QByteArray() << false;
    QTest::newRow("50 plain bytes") << QByteArray(50, 'A') << QByteArray() << false;
}

void tst_FrameProtocol::escapeLimit() {
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, escaped);
    QFETCH(bool, fits);

    SendBuffer SendBuf;
    // The result is the number of escaped bytes placed in the buffer, or no value when they do not
    // fit.
    const std::optional<std::size_t> count = EscapeData(AsSpan(payload), SendBuf);
    QCOMPARE(count.has_value(), fits);
    if (!fits) {
        // BuildFrame must reject the same payloads with an exception, so a frame that is too long
        // is never sent cut short.
        QVERIFY_THROWS_EXCEPTION(FrameTooLongError, BuildFrame(Cmd::WriteBlock14443, AsSpan(payload), SendBuf));
        return;
    }
    // Only the first *count bytes of the buffer belong to this payload.
    QCOMPARE(AsByteArray(std::span(SendBuf.bytes).first(*count)).toHex(' '), escaped.toHex(' '));
    const std::vector<std::uint8_t> frame = BuildFrame(Cmd::WriteBlock14443, AsSpan(payload), SendBuf);
    // Containment is enough, since buildFrame compares whole frames. The buffer still holds the
    // result of EscapeData, so this call also covers building into a used one.
    QVERIFY(AsByteArray(frame).contains(escaped));
}

void tst_FrameProtocol::unpackFrame_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<Reply>("reply");

    const WorkedReply &worked = WorkedSerialReply;
    QTest::newRow(worked.name) << QByteArray::fromHex(worked.frame)
                               << Reply{worked.cmd, worked.status, Bytes(worked.payload)};
    // The values 10, 02 and 03 stand here without an extra 10 and must come through as data; the
    // end is found from LEN, not by looking for 03. LEN is 6 for three payload bytes, as a reply
    // counts its status too.
    QTest::newRow("payload holding the special values") << QByteArray::fromHex("02 06 A5 00 10 02 03 B2 03")
                                                        << Reply{Cmd::ReadBlocks15693, Status::Ok, Bytes("10 02 03")};
    QTest::newRow("LEN 3, status 0: empty payload")
        << QByteArray::fromHex("02 03 A1 00 A2 03") << Reply{Cmd::ReadSerial14443, Status::Ok, {}};
    QTest::newRow("failure status from the board")
        << QByteArray::fromHex("02 03 A6 01 A4 03") << Reply{Cmd::WriteBlock15693, 0x01, {}};
    // The right checksum would be 44. The reply keeps its CMD, so the receiver can still tell
    // which operation failed, but its payload is dropped.
    QTest::newRow("bad CHK: damaged under its own CMD")
        << QByteArray::fromHex("02 0D A4 00 00 00 78 56 34 12 00 01 04 E0 45 03")
        << Reply{Cmd::ReadSerial15693, Status::Damaged, {}};
    QTest::newRow("payload byte flipped: damaged")
        << QByteArray::fromHex("02 0D A4 00 00 00 78 56 34 12 00 01 05 E0 44 03")
        << Reply{Cmd::ReadSerial15693, Status::Damaged, {}};
    // 02 ^ A1 = A3 is correct, yet LEN 2 leaves no room for a status byte, so a matching checksum
    // alone does not make a reply valid.
    QTest::newRow("LEN 2 with a passing checksum: damaged")
        << QByteArray::fromHex("02 02 A1 A3 03") << Reply{Cmd::ReadSerial14443, Status::Damaged, {}};
    // In these two rows CMD is still taken from the third byte of the frame, whatever LEN says: 01
    // here and A1 in the next.
    QTest::newRow("LEN 1: damaged") << QByteArray::fromHex("02 01 01 03") << Reply{0x01, Status::Damaged, {}};
    QTest::newRow("LEN 0: damaged") << QByteArray::fromHex("02 00 A1")
                                    << Reply{Cmd::ReadSerial14443, Status::Damaged, {}};
}

void tst_FrameProtocol::unpackFrame() {
    QFETCH(QByteArray, frame);
    QFETCH(Reply, reply);

    QCOMPARE(UnpackFrame(AsSpan(frame)), reply);
}

void tst_FrameProtocol::wireTime_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bitsPerCharacter");
    QTest::addColumn<qint64>("nanoseconds");
    // 12 bytes of 10 bits at 57600 baud take 120 / 57600 s = 2083333.3 ns, expected as 2083334.
    QTest::newRow("a frame at 57600, 10 bits a byte") << 12 << 57600 << WireTime::BitsPerByte << qint64{2083334};
    QTest::newRow("a byte with a parity bit at 19200") << 1 << 19200 << 11 << qint64{572917};
    // Zero must give a time of zero instead of a division by zero.
    QTest::newRow("a speed of 0: unknown") << 100 << 0 << WireTime::BitsPerByte << qint64{0};
}

// Rounded up, so that a wait for the bytes never ends before they are out.
void tst_FrameProtocol::wireTime() {
    QFETCH(int, bytes);
    QFETCH(int, baud);
    QFETCH(int, bitsPerCharacter);
    QFETCH(qint64, nanoseconds);
    QCOMPARE(WireTime::Of(static_cast<std::size_t>(bytes), baud, bitsPerCharacter).count(), nanoseconds);
}

// Nothing here needs an application object, unlike the window tests, which use QTEST_MAIN.
QTEST_APPLESS_MAIN(tst_FrameProtocol)
#include "tst_FrameProtocol.moc"
