#include "FrameTestSupport.h"
#include "WorkedFrames.h"

#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"

#include <QtTest>

class tst_ReceiveAssembler : public QObject {
    Q_OBJECT

private slots:
    void assemble_data();
    void assemble();
    void len16CompletesAfter19StoredBytes();
    void overflowDropsHeldBytes();
};

namespace {
const QByteArray SerialReplyFrame = QByteArray::fromHex(WorkedSerialReply.frame);
const Reply SerialReply{WorkedSerialReply.cmd, WorkedSerialReply.status, Bytes(WorkedSerialReply.payload)};
const QByteArray ShortReplyFrame = QByteArray::fromHex("02 03 A1 00 A2 03");
const Reply ShortReply{Cmd::ReadSerial14443, Status::Ok, {}};
const QByteArray Garbage = QByteArray::fromHex("41 03 10 02 55");

QList<QByteArray> EachByteAlone(const QByteArray &bytes) {
    QList<QByteArray> chunks;
    for (const char b : bytes)
        chunks.append(QByteArray(1, b));
    return chunks;
}

QList<Reply> FeedAll(ReceiveAssembler &assembler, const QList<QByteArray> &chunks) {
    QList<Reply> replies;
    for (const QByteArray &chunk : chunks) {
        for (const Reply &reply : assembler.Feed(AsSpan(chunk)))
            replies.append(reply);
    }
    return replies;
}
} // namespace

void tst_ReceiveAssembler::assemble_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<Reply>>("replies");

    const Reply escapedStx{Cmd::ReadBlocks15693, Status::Ok, Bytes("02")};
    const Reply escapedDle{Cmd::ReadBlocks15693, Status::Ok, Bytes("10")};
    const Reply longest{Cmd::ReadBlocks15693, Status::Ok, std::vector<std::uint8_t>(250, 0x41)};

    QTest::newRow("whole frame") << QList{SerialReplyFrame} << QList{SerialReply};
    QTest::newRow("split after 02 0D A4")
        << QList{SerialReplyFrame.first(3), SerialReplyFrame.sliced(3)} << QList{SerialReply};
    QTest::newRow("one byte per chunk") << EachByteAlone(SerialReplyFrame) << QList{SerialReply};
    QTest::newRow("10 02 inside a chunk stores 02")
        << QList{QByteArray::fromHex("02 04 A5 00 10 02 A3 03")} << QList{escapedStx};
    QTest::newRow("10 | 02 across chunks: the 02 is data, not a frame start")
        << QList{QByteArray::fromHex("02 04 A5 00 10"), QByteArray::fromHex("02 A3 03")} << QList{escapedStx};
    QTest::newRow("10 10 stores one 10") << QList{QByteArray::fromHex("02 04 A5 00 10 10 B1 03")} << QList{escapedDle};
    QTest::newRow("10 | 10 across chunks")
        << QList{QByteArray::fromHex("02 04 A5 00 10"), QByteArray::fromHex("10 B1 03")} << QList{escapedDle};
    QTest::newRow("two replies in one chunk, each once")
        << QList{SerialReplyFrame + ShortReplyFrame} << QList{SerialReply, ShortReply};
    QTest::newRow("two replies in two chunks")
        << QList{SerialReplyFrame, ShortReplyFrame} << QList{SerialReply, ShortReply};
    QTest::newRow("chunk beginning with 02 drops a held fragment")
        << QList{SerialReplyFrame.first(5), SerialReplyFrame} << QList{SerialReply};
    QTest::newRow("a fragment and a whole reply in one chunk: the unescaped 02 starts afresh")
        << QList{SerialReplyFrame.first(4) + SerialReplyFrame} << QList{SerialReply};
    QTest::newRow("a held fragment, then garbage and a reply in the next chunk")
        << QList{SerialReplyFrame.first(5), Garbage + SerialReplyFrame} << QList{SerialReply};
    QTest::newRow("garbage with an escaped 02 before a frame mid-chunk")
        << QList{Garbage + SerialReplyFrame} << QList{SerialReply};
    QTest::newRow("garbage between two replies in one chunk")
        << QList{SerialReplyFrame + Garbage + ShortReplyFrame} << QList{SerialReply, ShortReply};
    QTest::newRow("pending escape takes the next chunk's 02 as data")
        << QList{QByteArray::fromHex("41 10"), SerialReplyFrame, SerialReplyFrame} << QList{SerialReply};
    QTest::newRow("bad checksum") << QList{QByteArray::fromHex("02 03 A1 00 A3 03") + ShortReplyFrame}
                                  << QList{Reply{Cmd::ReadSerial14443, Status::Damaged, {}}, ShortReply};
    QTest::newRow("LEN 0 completes after 3 bytes, damaged")
        << QList{QByteArray::fromHex("02 00 A1 03") + ShortReplyFrame}
        << QList{Reply{Cmd::ReadSerial14443, Status::Damaged, {}}, ShortReply};
    QTest::newRow("LEN 2, damaged") << QList{QByteArray::fromHex("02 10 02 A1 A3 03") + ShortReplyFrame}
                                    << QList{Reply{Cmd::ReadSerial14443, Status::Damaged, {}}, ShortReply};
    QTest::newRow("LEN 253 fills the buffer exactly") << QList{EncodeReply(longest)} << QList{longest};
    QTest::newRow("overflow, then a frame in the same chunk")
        << QList{QByteArray::fromHex("02 FF") + QByteArray(256, 'A') + SerialReplyFrame} << QList{SerialReply};
    QTest::newRow("overflow, then a frame in the next chunk")
        << QList{QByteArray::fromHex("02 FF") + QByteArray(300, 'A'), SerialReplyFrame} << QList{SerialReply};
}

void tst_ReceiveAssembler::assemble() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<Reply>, replies);

    ReceiveAssembler assembler;
    QCOMPARE(FeedAll(assembler, chunks), replies);
}

void tst_ReceiveAssembler::len16CompletesAfter19StoredBytes() {
    const Reply reply{Cmd::TagInfo15693, Status::Ok, std::vector<std::uint8_t>(13, 0x11)};
    const QByteArray frame = EncodeReply(reply);
    QVERIFY(frame.startsWith(QByteArray::fromHex("02 10 10")));

    ReceiveAssembler assembler;
    QVERIFY(assembler.Feed(AsSpan(frame.chopped(1))).empty());
    QCOMPARE(assembler.Held().size(), std::size_t{18});

    const std::vector<Reply> replies = assembler.Feed(AsSpan(frame.last(1)));
    QCOMPARE(assembler.Held().size(), std::size_t{19});
    QCOMPARE(QList<Reply>(replies.begin(), replies.end()), QList{reply});
}

void tst_ReceiveAssembler::overflowDropsHeldBytes() {
    const QByteArray neverEnding = QByteArray::fromHex("02 FF") + QByteArray(253, 'A');

    ReceiveAssembler assembler;
    QVERIFY(assembler.Feed(AsSpan(neverEnding)).empty());
    QCOMPARE(assembler.Held().size(), ReceiveAssembler::BufferSize - 1);

    QVERIFY(assembler.Feed(AsSpan(QByteArray("A"))).empty());
    QCOMPARE(assembler.Held().size(), std::size_t{0});
}

QTEST_APPLESS_MAIN(tst_ReceiveAssembler)
#include "tst_ReceiveAssembler.moc"
