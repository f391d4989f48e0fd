// The trace formatter: one line per frame, with the time, the direction, the wire bytes and their meaning.
#include "FrameTestSupport.h"

#include "link/FrameTrace.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Feeds the stream and returns the trace lines of what the assembler took and dropped, all at 1.5 s.
class TraceRecorder : public ReceiveObserver {
public:
    // The two spans differ: `wire` holds the bytes as they came, escapes included, and `frame` is
    // handed on beside it together with the decoded reply. The callback has no time of its own, so
    // the recorder supplies `At`.
    void FrameReceived(std::span<const std::uint8_t> wire, std::span<const std::uint8_t> frame,
                       const Reply &reply) override {
        lines << FrameTrace::Received(At, wire, frame, reply);
    }
    void BytesDropped(std::span<const std::uint8_t> wire, Dropped why) override {
        lines << FrameTrace::Dropped(At, wire, why);
    }
    // Fixed, so the expected lines can be written out in full: 1500000 µs prints as 1.500000.
    static constexpr FrameTrace::Clock At = 1500000us;
    QStringList lines;
};
} // namespace

class tst_FrameTrace : public QObject {
    Q_OBJECT
private slots:
    void sentLine() {
        // The time is right-aligned in twelve columns with six decimals, so 12 µs gets four
        // leading blanks and 3723456789 µs gets one. The 10 before the length 02 is an escape and
        // stays in the printed wire bytes.
        QCOMPARE(FrameTrace::Sent(12us, Bytes("02 10 02 A4 A6 03"), Cmd::ReadSerial15693, {}),
                 QStringLiteral("    0.000012 TX 02 10 02 A4 A6 03 | A4 tag serial, no payload"));
        QCOMPARE(FrameTrace::Sent(3723456789us, Bytes("02 04 A0 51 56 A3 03"), Cmd::Connect, Bytes("51 56")),
                 QStringLiteral(" 3723.456789 TX 02 04 A0 51 56 A3 03 | A0 connect, payload 51 56"));
    }

    void receivedLines_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("good reply") << EncodeReply({Cmd::ReadSerial14443, 0x00, Bytes("9C 5B 3E 71")})
                                    << "A1 card serial, status 00, payload 9C 5B 3E 71";
        QTest::newRow("failure status") << EncodeReply({Cmd::ReadBlock14443, 0x05, {}})
                                        << "A2 card read, status 05, no payload";
        QTest::newRow("unknown command") << EncodeReply({0xB3, 0x00, {}}) << "B3, status 00, no payload";
        // The command is still named when the checksum is wrong, unlike in the next row.
        QTest::newRow("checksum") << AsByteArray(BuildReply(Cmd::TagInfo15693, 0x00, {}, ReplyChecksum::Spoiled))
                                  << "A7 tag info, dropped: checksum";
        // The length 02 covers just the command and the checksum, and A2 is the right checksum (02
        // xor A0), so the length alone is the reason for dropping.
        QTest::newRow("length leaves no status") << QByteArray::fromHex("02 10 02 A0 A2 03") << "dropped: length";
        // The 02 after a 10 is data and opens no frame, so the three bytes are reported together
        // as one drop.
        QTest::newRow("outside any frame") << QByteArray::fromHex("10 02 41") << "dropped: bytes outside any frame";
    }

    void receivedLines() {
        QFETCH(QByteArray, stream);
        QFETCH(QString, meaning);
        ReceiveAssembler assembler;
        TraceRecorder recorder;
        assembler.SetObserver(&recorder);
        assembler.Feed(AsSpan(stream));
        const QString wire = QString::fromLatin1(stream.toHex(' ').toUpper());
        // Comparing the whole list also proves that the stream gave exactly one line.
        QCOMPARE(recorder.lines, QStringList{QStringLiteral("    1.500000 RX %1 | %2").arg(wire, meaning)});
    }
};

QTEST_GUILESS_MAIN(tst_FrameTrace)
#include "tst_FrameTrace.moc"
