// The virtual board's answers to the command set. Every exchange goes the whole way a request takes:
// built by the host's encoder, found by the board's request assembler, answered, encoded as a reply and
// taken apart again by the host's receive assembler.

#include "FrameTestSupport.h"

#include "board/BoardStatus.h"
#include "board/VirtualBoard.h"
#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"
#include "protocol/FrameEncoder.h"
#include "protocol/ReplyEncoder.h"
#include "protocol/RequestAssembler.h"

#include "BuildSettings.h"

#include <QtTest>

class tst_VirtualBoardCommands : public QObject {
    Q_OBJECT

private slots:
    void connect_data();
    void connect();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void refusesBadChecksum();
    void readsSerialNumbers();
    void readsBlockRuns_data();
    void readsBlockRuns();
    void tagWriteThenRead();
    void tagInformation();
    void chosenUid();
    void cardWriteThenRead();
    void trailerWriteChangesKeys();
};

namespace {
const QByteArray DefaultUid = "78 56 34 12 00 01 04 E0";

// The card's initial key as the tool sends it: its default key text padded with "0" to 12 digits.
QByteArray ToolKey() {
    return QByteArray(BuildSettings::DefaultKey).leftJustified(12, '0');
}
// A key that differs from the tool's in every byte.
QByteArray OtherKey() {
    QByteArray key = QByteArray::fromHex(ToolKey());
    for (char &b : key)
        b = char(~b);
    return key.toHex();
}

Reply Exchange(VirtualBoard &board, std::uint8_t cmd, const QByteArray &payloadHex = {}) {
    SendBuffer sendBuf;
    const std::vector<Request> requests = RequestAssembler().Feed(BuildFrame(cmd, Bytes(payloadHex), sendBuf));
    const BoardAnswer answer = board.Handle(requests.at(0));
    const std::vector<Reply> replies = ReceiveAssembler().Feed(BuildReply(cmd, answer.status, answer.payload));
    return replies.at(0);
}

// The content the tag's blocks start with: block n holds n four times.
QByteArray InitialBlocks(int first, int count) {
    QByteArray hex;
    for (int block = first; block < first + count; ++block)
        hex += QByteArray(1, char(block)).toHex().repeated(4);
    return hex;
}
} // namespace

void tst_VirtualBoardCommands::connect_data() {
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<quint8>("status");

    const QByteArray toolTag = BuildSettings::ConnectTag;
    QByteArray otherLetter = toolTag;
    otherLetter[1] = otherLetter[1] == 'A' ? 'B' : 'A';
    QTest::newRow("the tool's tag") << toolTag << Status::Ok;
    QTest::newRow("another letter") << otherLetter << BoardStatus::Refused;
    QTest::newRow("small letters") << toolTag.toLower() << BoardStatus::Refused;
}

void tst_VirtualBoardCommands::connect() {
    QFETCH(QByteArray, tag);
    QFETCH(quint8, status);
    VirtualBoard board;

    const Reply reply = Exchange(board, Cmd::Connect, tag.toHex());

    QCOMPARE(reply.cmd, Cmd::Connect);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.payload.empty());
}

void tst_VirtualBoardCommands::refusesBadRequests_data() {
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<quint8>("status");

    const QByteArray keyA = "00 " + ToolKey();
    const QByteArray keyB = "01 " + ToolKey();
    const QByteArray data = QByteArray("11").repeated(16);
    QTest::newRow("unknown command") << quint8(0xB0) << QByteArray() << BoardStatus::UnknownCommand;
    QTest::newRow("serial number with a payload") << Cmd::ReadSerial15693 << QByteArray("00") << BoardStatus::BadLength;
    QTest::newRow("card read one byte short")
        << Cmd::ReadBlock14443 << "04 00" + ToolKey().left(10) << BoardStatus::BadLength;
    QTest::newRow("card read block 64") << Cmd::ReadBlock14443 << "40 " + keyA << BoardStatus::NoSuchBlock;
    QTest::newRow("card read, wrong key A") << Cmd::ReadBlock14443 << "04 00 " + OtherKey() << BoardStatus::WrongKey;
    QTest::newRow("card read, wrong key B") << Cmd::ReadBlock14443 << "04 01 " + OtherKey() << BoardStatus::WrongKey;
    QTest::newRow("card read, key type 2") << Cmd::ReadBlock14443 << "04 02 " + ToolKey() << BoardStatus::WrongKey;
    QTest::newRow("card write, wrong key")
        << Cmd::WriteBlock14443 << "04 01 " + OtherKey() + data << BoardStatus::WrongKey;
    QTest::newRow("card write block 64") << Cmd::WriteBlock14443 << "40 " + keyB + data << BoardStatus::NoSuchBlock;
    QTest::newRow("card write, maker block") << Cmd::WriteBlock14443 << "00 " + keyA + data << BoardStatus::ReadOnly;
    QTest::newRow("tag read, wrong uid") << Cmd::ReadBlocks15693 << QByteArray("78 56 34 12 00 01 04 E1 00 01")
                                         << BoardStatus::WrongUid;
    QTest::newRow("tag read, no blocks") << Cmd::ReadBlocks15693 << DefaultUid + "00 00" << BoardStatus::NoSuchBlock;
    QTest::newRow("tag read past block 63") << Cmd::ReadBlocks15693 << DefaultUid + "3F 02" << BoardStatus::NoSuchBlock;
    QTest::newRow("tag read from block 64") << Cmd::ReadBlocks15693 << DefaultUid + "40 01" << BoardStatus::NoSuchBlock;
    QTest::newRow("tag read, 63 blocks do not fit a reply")
        << Cmd::ReadBlocks15693 << DefaultUid + "00 3F" << BoardStatus::ReplyTooLong;
    QTest::newRow("tag write, wrong uid")
        << Cmd::WriteBlock15693 << QByteArray("00 00 00 00 00 00 00 00 05 01 02 03 04") << BoardStatus::WrongUid;
    QTest::newRow("tag write block 64") << Cmd::WriteBlock15693 << DefaultUid + "40 01 02 03 04"
                                        << BoardStatus::NoSuchBlock;
    QTest::newRow("tag information, wrong uid")
        << Cmd::TagInfo15693 << QByteArray("E0 04 01 00 12 34 56 78") << BoardStatus::WrongUid;
}

void tst_VirtualBoardCommands::refusesBadRequests() {
    QFETCH(quint8, cmd);
    QFETCH(QByteArray, payload);
    QFETCH(quint8, status);
    VirtualBoard board;

    const Reply reply = Exchange(board, cmd, payload);

    QCOMPARE(reply.cmd, cmd);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.payload.empty());
}

void tst_VirtualBoardCommands::refusesBadChecksum() {
    VirtualBoard board;
    const std::vector<Request> requests = RequestAssembler().Feed(Bytes("02 10 02 A4 A7 03"));

    QCOMPARE(board.Handle(requests.at(0)), (BoardAnswer{BoardStatus::BadChecksum, {}}));
}

void tst_VirtualBoardCommands::readsSerialNumbers() {
    VirtualBoard board;

    const Reply tag = Exchange(board, Cmd::ReadSerial15693);
    QCOMPARE(tag.status, Status::Ok);
    QCOMPARE(Hex(tag.payload), "00 00 " + DefaultUid); // flags and DSFID, then the identifier

    const Reply card = Exchange(board, Cmd::ReadSerial14443);
    QCOMPARE(card.status, Status::Ok);
    QCOMPARE(card.payload.size(), std::size_t{4});
    const Reply makerBlock = Exchange(board, Cmd::ReadBlock14443, "00 00 " + ToolKey());
    QCOMPARE(makerBlock.status, Status::Ok);
    QCOMPARE(Hex(std::span(makerBlock.payload).first(4)), Hex(card.payload)); // the serial heads the maker block
}

void tst_VirtualBoardCommands::readsBlockRuns_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");

    QTest::newRow("block 2, stuffed on the way") << 2 << 1;
    QTest::newRow("last block") << 63 << 1;
    QTest::newRow("62 blocks, the most one reply holds") << 0 << 62;
}

void tst_VirtualBoardCommands::readsBlockRuns() {
    QFETCH(int, first);
    QFETCH(int, count);
    VirtualBoard board;

    const QByteArray run = QByteArray(1, char(first)).toHex() + QByteArray(1, char(count)).toHex();
    const Reply reply = Exchange(board, Cmd::ReadBlocks15693, DefaultUid + run);

    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(Hex(reply.payload), Hex(Bytes("00" + InitialBlocks(first, count))));
}

void tst_VirtualBoardCommands::tagWriteThenRead() {
    VirtualBoard board;

    QCOMPARE(Exchange(board, Cmd::WriteBlock15693, DefaultUid + "05 02 03 10 AA").status, Status::Ok);
    const Reply reply = Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "04 03");

    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(Hex(reply.payload), Hex(Bytes("00 04040404 020310AA 06060606")));
}

void tst_VirtualBoardCommands::tagInformation() {
    VirtualBoard board;

    const Reply reply = Exchange(board, Cmd::TagInfo15693, DefaultUid);

    QCOMPARE(reply.status, Status::Ok);
    // Information flags, identifier, DSFID, AFI, 64 blocks of 4 bytes, IC reference.
    QCOMPARE(Hex(reply.payload), "0F " + DefaultUid + " 00 00 3F 03 01");
}

void tst_VirtualBoardCommands::chosenUid() {
    VirtualBoard board({0xE0, 0x04, 0x01, 0x00, 0x02, 0x03, 0x10, 0x78});

    QCOMPARE(Hex(Exchange(board, Cmd::ReadSerial15693).payload), "00 00 E0 04 01 00 02 03 10 78");
    QCOMPARE(Exchange(board, Cmd::TagInfo15693, "E0 04 01 00 02 03 10 78").status, Status::Ok);
    QCOMPARE(Exchange(board, Cmd::TagInfo15693, DefaultUid).status, BoardStatus::WrongUid);
}

void tst_VirtualBoardCommands::cardWriteThenRead() {
    VirtualBoard board;
    const QByteArray data = "02 03 10 00 11 22 33 44 55 66 77 88 99 AA BB CC";

    QCOMPARE(Exchange(board, Cmd::WriteBlock14443, "09 01 " + ToolKey() + data).status, Status::Ok);
    const Reply reply = Exchange(board, Cmd::ReadBlock14443, "09 00 " + ToolKey());

    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(Hex(reply.payload), Hex(Bytes(data)));
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "08 00 " + ToolKey()).payload),
             Hex(std::vector<std::uint8_t>(16)));
}

void tst_VirtualBoardCommands::trailerWriteChangesKeys() {
    VirtualBoard board;
    const QByteArray newKeyA = "A0 A1 A2 A3 A4 A5";
    const QByteArray newKeyB = "B0 B1 B2 B3 B4 B5";

    // Block 7 is the trailer of sector 1 (blocks 4 to 7).
    const QByteArray trailer = newKeyA + " FF 07 80 69 " + newKeyB;
    QCOMPARE(Exchange(board, Cmd::WriteBlock14443, "07 00 " + ToolKey() + trailer).status, Status::Ok);

    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "04 00 " + ToolKey()).status, BoardStatus::WrongKey);
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "04 00 " + newKeyA).status, Status::Ok);
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "05 01 " + newKeyB).status, Status::Ok);
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "08 00 " + ToolKey()).status, Status::Ok); // sector 2 unchanged

    const Reply readBack = Exchange(board, Cmd::ReadBlock14443, "07 00 " + newKeyA);
    QCOMPARE(readBack.status, Status::Ok);
    QCOMPARE(Hex(readBack.payload), "00 00 00 00 00 00 FF 07 80 69 " + newKeyB); // key A never reads back
}

QTEST_APPLESS_MAIN(tst_VirtualBoardCommands)
#include "tst_VirtualBoardCommands.moc"
