// The board's side of the frame protocol: finding requests in the byte stream and building replies.

#include "FrameTestSupport.h"
#include "WorkedFrames.h"

#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"
#include "protocol/FrameEncoder.h"
#include "protocol/ReplyEncoder.h"
#include "protocol/RequestAssembler.h"

#include <QtTest>

#include <stdexcept>

// Tests the board's half of the frame protocol against fixed byte strings and against the host's
// half. Requests go into RequestAssembler, either as hex written in the tables or as frames from
// the host's BuildFrame. Replies come out of BuildReply and are compared with hex or read back by
// the host's ReceiveAssembler, so the two sides check each other. Qt Test runs each _data slot
// before the slot of the same name and then calls that slot once per row. The tests share no
// state, as each builds its own assemblers.
class tst_VirtualBoardFrames : public QObject {
    Q_OBJECT

private slots:
    void decodesDocumentedRequests_data();
    void decodesDocumentedRequests();
    void requestsRoundTrip_data();
    void requestsRoundTrip();
    void resynchronises_data();
    void resynchronises();
    void flagsBadChecksum();
    void buildsStuffedReplies_data();
    void buildsStuffedReplies();
    void repliesRoundTrip_data();
    void repliesRoundTrip();
    void spoiledChecksumReadsAsDamaged();
    void rejectsOversizedReply();
};

namespace {
// Kept without a trailing space, so whatever is appended has to begin with one. It is wrapped in
// QByteArray where it is used, because two C strings cannot be joined with +.
const char *const TagId = "78 56 34 12 00 01 04 E0";

// Gives the assembler one byte per call, so a frame boundary, or the gap between an escape byte 10
// and the byte it protects, falls between two calls. A single assembler serves the whole loop
// because its state has to survive from call to call.
std::vector<Request> FeedByteByByte(const std::vector<std::uint8_t> &bytes) {
    RequestAssembler assembler;
    std::vector<Request> requests;
    for (const std::uint8_t b : bytes)
        for (Request &request : assembler.Feed(std::span(&b, 1)))
            requests.push_back(std::move(request));
    return requests;
}
} // namespace

void tst_VirtualBoardFrames::decodesDocumentedRequests_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<QByteArray>("payload");

    // One row per worked frame, named after it, so a failure points at the documented example.
    for (const WorkedRequest &worked : WorkedRequests)
        QTest::newRow(worked.name) << QByteArray(worked.frame) << worked.cmd << QByteArray(worked.payload);
}

void tst_VirtualBoardFrames::decodesDocumentedRequests() {
    QFETCH(QByteArray, frame);
    QFETCH(quint8, cmd);
    QFETCH(QByteArray, payload);

    // The same bytes go in as one chunk and then singly, and both must give the same single
    // request. A serial line may cut a frame anywhere, so the result must not depend on chunking.
    for (const auto &requests : {RequestAssembler().Feed(Bytes(frame)), FeedByteByByte(Bytes(frame))}) {
        QCOMPARE(requests.size(), std::size_t{1});
        QCOMPARE(requests[0].cmd, cmd);
        QCOMPARE(Hex(requests[0].payload), Hex(Bytes(payload)));
        QVERIFY(requests[0].checksumOk);
    }
}

void tst_VirtualBoardFrames::requestsRoundTrip_data() {
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<QByteArray>("payload");

    // LEN counts the command, the payload and CHK. One payload byte therefore gives LEN 03, which
    // equals ETX and has to travel as 10 03.
    QTest::newRow("LEN 03 stuffed") << Cmd::Connect << QByteArray("10");
    // Fourteen payload bytes plus command and CHK make 16, so LEN is 10 hex, the escape byte
    // itself.
    QTest::newRow("LEN 10 stuffed") << Cmd::ReadBlock14443 << QByteArray("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D");
    // CHK is the XOR of LEN, command and payload, taken before stuffing: 04 ^ A0 ^ A7 ^ 00 = 03.
    // The payload is chosen only to make CHK come out as a special value.
    QTest::newRow("CHK 03 stuffed") << Cmd::Connect << QByteArray("A7 00");
    // By the same sum, 04 ^ A0 ^ B4 ^ 00 = 10.
    QTest::newRow("CHK 10 stuffed") << Cmd::Connect << QByteArray("B4 00");
    QTest::newRow("every payload byte stuffed") << Cmd::WriteBlock14443 << QByteArray("10 ").repeated(24);
    QTest::newRow("write block with all special values")
        << Cmd::WriteBlock15693 << QByteArray(TagId) + " 02 02 03 10 02";
}

void tst_VirtualBoardFrames::requestsRoundTrip() {
    QFETCH(quint8, cmd);
    QFETCH(QByteArray, payload);
    SendBuffer sendBuf;
    // The host's own encoder does the stuffing, so this fails if the two sides disagree about
    // which bytes are escaped or what LEN counts.
    const std::vector<std::uint8_t> frame = BuildFrame(cmd, Bytes(payload), sendBuf);

    for (const auto &requests : {RequestAssembler().Feed(frame), FeedByteByByte(frame)}) {
        QCOMPARE(requests.size(), std::size_t{1});
        // Compares the whole request at once: command, unstuffed payload and a good checksum.
        QCOMPARE(requests[0], (Request{cmd, Bytes(payload), true}));
    }
}

void tst_VirtualBoardFrames::resynchronises_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArrayList>("commands"); // of the requests found, in order

    // A complete request without payload: STX, LEN 02 escaped as 10 02, command A4, CHK 02 ^ A4 =
    // A6, ETX. Appended to each bad start, it shows whether the assembler has found its footing
    // again.
    const QByteArray serial = "02 10 02 A4 A6 03";
    QTest::newRow("garbage before a frame") << "FF 03 A4 00 " + serial << QByteArrayList{"A4"};
    // LEN 0A promises ten bytes, but only three come before a bare 02. Stuffing keeps a bare 02
    // out of a frame's body, so it can only be the start of a new frame, and the cut one is given
    // up.
    QTest::newRow("frame cut short, next one found") << "02 0A A7 78 56 " + serial << QByteArrayList{"A4"};
    // The leading 10 turns the following 02 into data, and the next pair 10 02 is data as well. No
    // bare STX is left, so the otherwise good frame goes unseen.
    QTest::newRow("escaped STX starts nothing") << "10 " + serial << QByteArrayList{};
    // LEN and CHK are right, yet 00 stands where ETX belongs. The frame is dropped without being
    // reported, unlike one with a wrong checksum.
    QTest::newRow("no ETX after CHK: dropped") << "02 10 02 A4 A6 00 03 " + serial << QByteArrayList{"A4"};
    QTest::newRow("ETX inside the body: dropped") << "02 0A A7 78 56 03 " + serial << QByteArrayList{"A4"};
    QTest::newRow("LEN 1 leaves no room for CHK") << "02 01 A4 03 " + serial << QByteArrayList{"A4"};
    QTest::newRow("two frames in one chunk") << "02 10 02 A1 A3 03 " + serial << QByteArrayList{"A1", "A4"};
}

void tst_VirtualBoardFrames::resynchronises() {
    QFETCH(QByteArray, stream);
    QFETCH(QByteArrayList, commands);

    for (const auto &requests : {RequestAssembler().Feed(Bytes(stream)), FeedByteByByte(Bytes(stream))}) {
        QByteArrayList found;
        for (const Request &request : requests) {
            QVERIFY(request.checksumOk);
            // The command becomes hex text so that a mismatch prints readable codes and the order
            // of the requests is compared too.
            found << Hex(std::span(&request.cmd, 1));
        }
        QCOMPARE(found, commands);
    }
}

void tst_VirtualBoardFrames::flagsBadChecksum() {
    // The first frame carries A7 where 02 ^ A4 gives A6. It is still delivered, marked as bad, so
    // the board can decide how to answer, and the good frame right behind it is not affected.
    const std::vector<Request> requests = RequestAssembler().Feed(Bytes("02 10 02 A4 A7 03 02 10 02 A4 A6 03"));

    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(requests[0], (Request{Cmd::ReadSerial15693, {}, false}));
    QCOMPARE(requests[1], (Request{Cmd::ReadSerial15693, {}, true}));
}

void tst_VirtualBoardFrames::buildsStuffedReplies_data() {
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<quint8>("status");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");

    const WorkedReply &worked = WorkedSerialReply;
    QTest::newRow(worked.name) << worked.cmd << worked.status << QByteArray(worked.payload) << QByteArray(worked.frame);
    // A reply carries a status byte after the command, so LEN is the payload size plus 3. Here it
    // is 03, sent as 10 03, and CHK is 03 ^ A6 ^ 00 = A5.
    QTest::newRow("LEN 03 stuffed, no payload")
        << Cmd::WriteBlock15693 << Status::Ok << QByteArray() << QByteArray("02 10 03 A6 00 A5 03");
    QTest::newRow("status 10 stuffed") << Cmd::Connect << quint8(0x10) << QByteArray()
                                       << QByteArray("02 10 03 A0 10 10 B3 03");
    // LEN and CHK are computed on the plain bytes: LEN is 3 + 3 = 06 however many escapes are
    // added, and CHK is 06 ^ A1 ^ 00 ^ 02 ^ 03 ^ 10 = B6.
    QTest::newRow("payload 02 03 10 stuffed") << Cmd::ReadSerial14443 << Status::Ok << QByteArray("02 03 10")
                                              << QByteArray("02 06 A1 00 10 02 10 03 10 10 B6 03");
    // CHK is 04 ^ A1 ^ 00 ^ A6 = 03. It goes out as 10 03, and the bare 03 after it is the real
    // end of the frame.
    QTest::newRow("CHK 03 stuffed before the closing ETX")
        << Cmd::ReadSerial14443 << Status::Ok << QByteArray("A6") << QByteArray("02 04 A1 00 A6 10 03 03");
}

void tst_VirtualBoardFrames::buildsStuffedReplies() {
    QFETCH(quint8, cmd);
    QFETCH(quint8, status);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);

    QCOMPARE(Hex(BuildReply(cmd, status, Bytes(payload))), Hex(Bytes(frame)));
}

void tst_VirtualBoardFrames::repliesRoundTrip_data() {
    QTest::addColumn<quint8>("status");
    QTest::addColumn<QByteArray>("payload");

    // Thirteen payload bytes plus 3 give LEN 10 hex, so LEN, status and payload all need escaping
    // in one frame.
    QTest::newRow("status 02, LEN 10") << quint8(0x02) << QByteArray("03 ").repeated(13);
    QTest::newRow("every byte special") << quint8(0x03) << QByteArray("10 ").repeated(40);
    QTest::newRow("longest the host can hold") << Status::Ok << QByteArray("02 ").repeated(250);
}

void tst_VirtualBoardFrames::repliesRoundTrip() {
    QFETCH(quint8, status);
    QFETCH(QByteArray, payload);

    ReceiveAssembler host;
    // The board's encoder feeds the host's decoder directly, in one chunk.
    const std::vector<Reply> replies = host.Feed(BuildReply(Cmd::ReadBlocks15693, status, Bytes(payload)));

    QCOMPARE(replies.size(), std::size_t{1});
    QCOMPARE(replies[0].cmd, Cmd::ReadBlocks15693);
    QCOMPARE(replies[0].status, status);
    QCOMPARE(Hex(replies[0].payload), Hex(Bytes(payload)));
}

void tst_VirtualBoardFrames::spoiledChecksumReadsAsDamaged() {
    ReceiveAssembler host;
    const std::vector<Reply> replies =
        host.Feed(BuildReply(Cmd::TagInfo15693, Status::Ok, Bytes("01 02 03"), ReplyChecksum::Spoiled));

    // The host still reports a reply and its command; only the status tells that the checksum
    // failed.
    QCOMPARE(replies.size(), std::size_t{1});
    QCOMPARE(replies[0].cmd, Cmd::TagInfo15693);
    QCOMPARE(replies[0].status, Status::Damaged);
}

void tst_VirtualBoardFrames::rejectsOversizedReply() {
    // A payload of MaxReplyPayload bytes brings LEN to 255, the largest value one byte holds. LEN
    // can be read at index 1 because FF needs no escape byte in front of it.
    const std::vector<std::uint8_t> longest(MaxReplyPayload, 0);
    QCOMPARE(BuildReply(Cmd::ReadBlocks15693, Status::Ok, longest)[1], std::uint8_t{0xFF}); // LEN 255
    // One byte more would not fit in LEN, so the encoder has to throw instead of letting the
    // length wrap around.
    const std::vector<std::uint8_t> tooLong(MaxReplyPayload + 1, 0);
    QVERIFY_THROWS_EXCEPTION(std::length_error, BuildReply(Cmd::ReadBlocks15693, Status::Ok, tooLong));
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(tst_VirtualBoardFrames)
#include "tst_VirtualBoardFrames.moc"
