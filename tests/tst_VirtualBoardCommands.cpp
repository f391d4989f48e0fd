// The virtual board's answers to the command set. Every exchange goes the whole way a request takes:
// built by the host's encoder, found by the board's request assembler, answered, encoded as a reply and
// taken apart again by the host's receive assembler.

#include "FrameTestSupport.h"

#include "board/BoardStatus.h"
#include "board/ControlCommands.h"
#include "board/Field.h"
#include "board/Journal.h"
#include "board/RequestFaults.h"
#include "board/VirtualBoard.h"
#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandTable.h"
#include "protocol/FrameEncoder.h"
#include "protocol/ReplyEncoder.h"
#include "protocol/RequestAssembler.h"

#include "BuildSettings.h"

#include <QtTest>

#include <optional>
#include <stdexcept>
#include <string>

// Lets addColumn and QFETCH carry the type inside a QVariant. The rows of
// systemInformationLeavesOutMissingFields need it, and the macro has to stand at global scope,
// ahead of its first use.
Q_DECLARE_METATYPE(VicinityTag::Details)

class tst_VirtualBoardCommands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test of its own: it fills the table for the slot it is named after, which then runs once for
    // each row.
    void connect_data();
    // The name hides QObject::connect inside this class, so a signal connection made here would
    // have to be written QObject::connect in full.
    void connect();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void refusesBadChecksum();
    void readsSerialNumbers();
    void readsBlockRuns_data();
    void readsBlockRuns();
    void readLimitRefusesLongerRuns();
    void tagWriteThenRead();
    void tagInformation();
    void chosenUid();
    void allZeroUidMeansTagInField();
    void cardWriteThenRead();
    void trailerWriteChangesKeys();
    void controlLines_data();
    void controlLines();
    void fieldRemembersWhatLeft();
    void faultsStrikeTheRequestsTheyCount();
    void weakWriteKeepsTheLastByte();
    void emptyFieldStatuses_data();
    void emptyFieldStatuses();
    void tagOfEightyBlocks();
    void replyLimitFollowsBlockSize_data();
    void replyLimitFollowsBlockSize();
    void onlyFourByteBlocksAreWritten();
    void systemInformationLeavesOutMissingFields_data();
    void systemInformationLeavesOutMissingFields();
    void refusesImpossibleTagMemory_data();
    void refusesImpossibleTagMemory();
    void cardFromKnownBlocks();
    void journalRecordsWhatTheBoardHolds();
    void journalThatCannotBeCreated();
};

namespace {
// Serves as request text and as expected text. For the second use it must keep the form Hex()
// gives: capitals, with one blank between bytes. It ends without a blank, so DefaultUid + "05 01"
// reads "... E005 01", which Bytes() takes just as well.
const QByteArray DefaultUid = "78 56 34 12 00 01 04 E0";

// The card's initial key as the tool sends it: its default key text padded with "0" to 12 digits.
QByteArray ToolKey() {
    // leftJustified only fills up, it does not cut: a default key of more than 12 digits would
    // come out longer than the 6 bytes a key takes in the payloads below.
    return QByteArray(BuildSettings::DefaultKey).leftJustified(12, '0');
}
// A key that differs from the tool's in every byte.
QByteArray OtherKey() {
    // Works on the 6 raw bytes, not on the digits. Inverting the bits turns FF into 00 and 12 into
    // ED, so no byte can stay the same.
    QByteArray key = QByteArray::fromHex(ToolKey());
    // The complement is computed as an int, hence the cast back to char.
    for (char &b : key)
        b = char(~b);
    // The digits come out without blanks, so payload data can be appended directly.
    return key.toHex();
}

// Sends one request to the board and returns the reply as the host sees it. The board is taken by
// reference, so what one exchange writes is there for the next. Both assemblers are new for each
// call, so no bytes of an earlier frame carry over. If either finds no frame, at(0) throws
// std::out_of_range instead of handing on a missing element.
Reply Exchange(VirtualBoard &board, std::uint8_t cmd, const QByteArray &payloadHex = {}) {
    SendBuffer sendBuf;
    const std::vector<Request> requests = RequestAssembler().Feed(BuildFrame(cmd, Bytes(payloadHex), sendBuf));
    // The reply is built with the command that was sent, so a status or payload that differs from
    // the expected one comes from the board or the encoding, not from a mixed-up command.
    const BoardAnswer answer = board.Handle(requests.at(0));
    const std::vector<Reply> replies = ReceiveAssembler().Feed(BuildReply(cmd, answer.status, answer.payload));
    return replies.at(0);
}

// The content the tag's blocks start with: block n holds n four times.
QByteArray InitialBlocks(int first, int count) {
    // InitialBlocks(4, 2) gives "0404040405050505". There are no blanks in it, so the tests pass
    // it through Hex(Bytes(...)) before comparing it with a payload.
    QByteArray hex;
    // The block number becomes one raw byte first, so it takes two digits even below 16. A number
    // above 255 would wrap.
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
    // Picks a letter sure to differ from the one in place: A becomes B, and whatever else stands
    // there becomes A. The tag needs at least two characters for this.
    otherLetter[1] = otherLetter[1] == 'A' ? 'B' : 'A';
    QTest::newRow("the tool's tag") << toolTag << Status::Ok;
    QTest::newRow("another letter") << otherLetter << BoardStatus::Refused;
    // Differs from the accepted tag only as long as that tag holds a capital letter.
    QTest::newRow("small letters") << toolTag.toLower() << BoardStatus::Refused;
}

void tst_VirtualBoardCommands::connect() {
    QFETCH(QByteArray, tag);
    QFETCH(quint8, status);
    VirtualBoard board;

    // The tag is text while Exchange takes hexadecimal digits, so an 'A' is passed as "41".
    const Reply reply = Exchange(board, Cmd::Connect, tag.toHex());

    QCOMPARE(reply.cmd, Cmd::Connect);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.payload.empty());
}

// Each row breaks a rule and expects the status that names it. Where a row means to test the key,
// the block or the length, the rest of the payload is kept valid, so that another check does not
// answer first.
void tst_VirtualBoardCommands::refusesBadRequests_data() {
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<quint8>("status");

    // A card payload is the block number, the key type (00 for key A, 01 for key B), the 6 key
    // bytes and, for a write, 16 data bytes: 8 bytes for a read, 24 for a write.
    const QByteArray keyA = "00 " + ToolKey();
    const QByteArray keyB = "01 " + ToolKey();
    const QByteArray data = QByteArray("11").repeated(16);
    // The streamed type must be exactly the column's, so the bare number is cast to quint8. For
    // the same reason literals are wrapped in QByteArray: Qt Test would store a plain one as a
    // QString.
    QTest::newRow("unknown command") << quint8(0xB0) << QByteArray() << BoardStatus::UnknownCommand;
    QTest::newRow("serial number with a payload") << Cmd::ReadSerial15693 << QByteArray("00") << BoardStatus::BadLength;
    // Ten key digits are 5 bytes, which makes the payload 7 bytes instead of 8.
    QTest::newRow("card read one byte short")
        << Cmd::ReadBlock14443 << "04 00" + ToolKey().left(10) << BoardStatus::BadLength;
    // Hexadecimal 40 is 64, the first number past the card's blocks 0 to 63.
    QTest::newRow("card read block 64") << Cmd::ReadBlock14443 << "40 " + keyA << BoardStatus::NoSuchBlock;
    QTest::newRow("card read, wrong key A") << Cmd::ReadBlock14443 << "04 00 " + OtherKey() << BoardStatus::WrongKey;
    QTest::newRow("card read, wrong key B") << Cmd::ReadBlock14443 << "04 01 " + OtherKey() << BoardStatus::WrongKey;
    // The key itself is right here, so the unknown key type alone leads to the refusal.
    QTest::newRow("card read, key type 2") << Cmd::ReadBlock14443 << "04 02 " + ToolKey() << BoardStatus::WrongKey;
    QTest::newRow("card write, wrong key")
        << Cmd::WriteBlock14443 << "04 01 " + OtherKey() + data << BoardStatus::WrongKey;
    QTest::newRow("card write block 64") << Cmd::WriteBlock14443 << "40 " + keyB + data << BoardStatus::NoSuchBlock;
    // The key opens the sector, yet block 0 is refused: it can be read, as readsSerialNumbers
    // does, but not written.
    QTest::newRow("card write, maker block") << Cmd::WriteBlock14443 << "00 " + keyA + data << BoardStatus::ReadOnly;
    // Only the last byte differs from the tag's identifier, E1 for E0, so a comparison that
    // stopped early would let it through.
    QTest::newRow("tag read, wrong uid") << Cmd::ReadBlocks15693 << QByteArray("78 56 34 12 00 01 04 E1 00 01")
                                         << BoardStatus::WrongUid;
    QTest::newRow("tag read, no blocks") << Cmd::ReadBlocks15693 << DefaultUid + "00 00" << BoardStatus::NoSuchBlock;
    // Starts at block 63, which exists, and runs on to block 64, which does not. The end of the
    // run has to be checked as well as its start.
    QTest::newRow("tag read past block 63") << Cmd::ReadBlocks15693 << DefaultUid + "3F 02" << BoardStatus::NoSuchBlock;
    QTest::newRow("tag read from block 64") << Cmd::ReadBlocks15693 << DefaultUid + "40 01" << BoardStatus::NoSuchBlock;
    // Blocks 0 to 62 all exist, so only the size counts: 1 flags byte and 63 * 4 bytes make 253,
    // one more than the 252 a reply holds.
    QTest::newRow("tag read, 63 blocks do not fit a reply")
        << Cmd::ReadBlocks15693 << DefaultUid + "00 3F" << BoardStatus::ReplyTooLong;
    // Seven zeros and a 01. An identifier stands for whichever tag is present only if all eight
    // bytes are zero.
    QTest::newRow("tag write, wrong uid")
        << Cmd::WriteBlock15693 << QByteArray("00 00 00 00 00 00 00 01 05 01 02 03 04") << BoardStatus::WrongUid;
    QTest::newRow("tag write block 64") << Cmd::WriteBlock15693 << DefaultUid + "40 01 02 03 04"
                                        << BoardStatus::NoSuchBlock;
    // This is the tag's identifier with its bytes in reverse order. The board compares them in the
    // order sent and does not try the other one.
    QTest::newRow("tag information, wrong uid")
        << Cmd::TagInfo15693 << QByteArray("E0 04 01 00 12 34 56 78") << BoardStatus::WrongUid;
}

void tst_VirtualBoardCommands::refusesBadRequests() {
    QFETCH(quint8, cmd);
    QFETCH(QByteArray, payload);
    QFETCH(quint8, status);
    // A new board for each row, so that no row depends on what an earlier one wrote.
    VirtualBoard board;

    const Reply reply = Exchange(board, cmd, payload);

    QCOMPARE(reply.cmd, cmd);
    QCOMPARE(reply.status, status);
    // A refusal carries its status and no data.
    QVERIFY(reply.payload.empty());
}

void tst_VirtualBoardCommands::refusesBadChecksum() {
    VirtualBoard board;
    // The frame is written out by hand because BuildFrame would put in a matching checksum. The
    // assembler still delivers the request, so it is the board that answers the bad checksum
    // instead of the request vanishing on the way.
    const std::vector<Request> requests = RequestAssembler().Feed(Bytes("02 10 02 A4 A7 03"));

    // The parentheses around the expected answer are needed: the preprocessor would take the comma
    // inside the braces for one between macro arguments.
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
    // Block 0 needs a key like any other block, while the serial number is read without one.
    const Reply makerBlock = Exchange(board, Cmd::ReadBlock14443, "00 00 " + ToolKey());
    QCOMPARE(makerBlock.status, Status::Ok);
    QCOMPARE(Hex(std::span(makerBlock.payload).first(4)), Hex(card.payload)); // the serial heads the maker block
}

void tst_VirtualBoardCommands::readLimitRefusesLongerRuns() {
    VirtualBoard board;
    // Blocks 5 and 6 exist and would fit a reply easily, so this limit alone refuses the second
    // read. The run is refused whole, not shortened to the one block allowed.
    board.LimitBlocksPerRead(1);

    const Reply one = Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "05 01");
    QCOMPARE(one.status, Status::Ok);
    QCOMPARE(Hex(one.payload), Hex(Bytes("00" + InitialBlocks(5, 1))));
    const Reply two = Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "05 02");
    QCOMPARE(two.status, BoardStatus::ReplyTooLong);
    QVERIFY(two.payload.empty());
}

void tst_VirtualBoardCommands::readsBlockRuns_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");

    // The block's content is 02 four times, a value the frame encoding has to stuff. The payload
    // must come out with the plain bytes again.
    QTest::newRow("block 2, stuffed on the way") << 2 << 1;
    QTest::newRow("last block") << 63 << 1;
    // 1 + 62 * 4 = 249 bytes. One more block would make 253, over the limit of 252.
    QTest::newRow("62 blocks, the most one reply holds") << 0 << 62;
}

void tst_VirtualBoardCommands::readsBlockRuns() {
    QFETCH(int, first);
    QFETCH(int, count);
    VirtualBoard board;

    // One byte each for the first block and the count: 0 and 62 become "003e".
    const QByteArray run = QByteArray(1, char(first)).toHex() + QByteArray(1, char(count)).toHex();
    const Reply reply = Exchange(board, Cmd::ReadBlocks15693, DefaultUid + run);

    QCOMPARE(reply.status, Status::Ok);
    // Bytes() and Hex() bring the expected digits into the same spelling as the payload, with
    // capitals and blanks.
    QCOMPARE(Hex(reply.payload), Hex(Bytes("00" + InitialBlocks(first, count))));
}

void tst_VirtualBoardCommands::tagWriteThenRead() {
    VirtualBoard board;

    // 02, 03 and 10 in the data make the request pass through stuffing too, not just the reply.
    QCOMPARE(Exchange(board, Cmd::WriteBlock15693, DefaultUid + "05 02 03 10 AA").status, Status::Ok);
    // Reads blocks 4 to 6, so that the neighbours of the written block show that they were left
    // alone.
    const Reply reply = Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "04 03");

    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(Hex(reply.payload), Hex(Bytes("00 04040404 020310AA 06060606")));
}

void tst_VirtualBoardCommands::tagInformation() {
    VirtualBoard board;

    // The memory size is sent as one less than each number: 64 blocks as 3F, 4 bytes as 03. That
    // way 256 blocks still fit into one byte.
    const Reply reply = Exchange(board, Cmd::TagInfo15693, DefaultUid);

    QCOMPARE(reply.status, Status::Ok);
    // Information flags, identifier, DSFID, AFI, 64 blocks of 4 bytes, IC reference.
    QCOMPARE(Hex(reply.payload), "0F " + DefaultUid + " 00 00 3F 03 01");
}

void tst_VirtualBoardCommands::chosenUid() {
    // The identifier contains 02, 03 and 10, so it has to survive stuffing in the request and in
    // the reply. It is kept in the order given, here with E0 first.
    VirtualBoard board({0xE0, 0x04, 0x01, 0x00, 0x02, 0x03, 0x10, 0x78});

    QCOMPARE(Hex(Exchange(board, Cmd::ReadSerial15693).payload), "00 00 E0 04 01 00 02 03 10 78");
    QCOMPARE(Exchange(board, Cmd::TagInfo15693, "E0 04 01 00 02 03 10 78").status, Status::Ok);
    // The default identifier no longer addresses anything once the board has another tag.
    QCOMPARE(Exchange(board, Cmd::TagInfo15693, DefaultUid).status, BoardStatus::WrongUid);
}

// The window sends eight zero bytes for an empty identifier field; they address whichever tag is in the field.
void tst_VirtualBoardCommands::allZeroUidMeansTagInField() {
    const QByteArray uid = "E0 04 01 00 02 03 10 78";
    const QByteArray anyTag = "00 00 00 00 00 00 00 00";
    VirtualBoard board({0xE0, 0x04, 0x01, 0x00, 0x02, 0x03, 0x10, 0x78});

    // The zeros address a write, a read and an information request in turn. The read covers blocks
    // 4 and 5 and so shows the initial content next to the new.
    QCOMPARE(Exchange(board, Cmd::WriteBlock15693, anyTag + " 05 01 02 03 04").status, Status::Ok);
    const Reply read = Exchange(board, Cmd::ReadBlocks15693, anyTag + " 04 02");
    QCOMPARE(read.status, Status::Ok);
    QCOMPARE(Hex(read.payload), "00 04 04 04 04 01 02 03 04");
    const Reply info = Exchange(board, Cmd::TagInfo15693, anyTag);
    QCOMPARE(info.status, Status::Ok);
    QCOMPARE(Hex(info.payload), "0F " + uid + " 00 00 3F 03 01"); // the tag's own identifier, not the zeros
}

void tst_VirtualBoardCommands::cardWriteThenRead() {
    VirtualBoard board;
    const QByteArray data = "02 03 10 00 11 22 33 44 55 66 77 88 99 AA BB CC";

    // Written with key B and read back with key A: both of a new card's keys open the sector for
    // either use.
    QCOMPARE(Exchange(board, Cmd::WriteBlock14443, "09 01 " + ToolKey() + data).status, Status::Ok);
    const Reply reply = Exchange(board, Cmd::ReadBlock14443, "09 00 " + ToolKey());

    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(Hex(reply.payload), Hex(Bytes(data)));
    // Block 8 lies in the same sector as block 9 and must still hold its zeros.
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "08 00 " + ToolKey()).payload),
             Hex(std::vector<std::uint8_t>(16)));
}

void tst_VirtualBoardCommands::trailerWriteChangesKeys() {
    VirtualBoard board;
    const QByteArray newKeyA = "A0 A1 A2 A3 A4 A5";
    const QByteArray newKeyB = "B0 B1 B2 B3 B4 B5";

    // Block 7 is the trailer of sector 1 (blocks 4 to 7).
    const QByteArray trailer = newKeyA + " FF 07 80 69 " + newKeyB;
    // The trailer is 6 bytes of key A, 4 bytes between the keys and 6 bytes of key B, 16 in all.
    // The old key still opens the sector for this very write.
    QCOMPARE(Exchange(board, Cmd::WriteBlock14443, "07 00 " + ToolKey() + trailer).status, Status::Ok);

    // The new keys count from the next request on: the old key is refused at once for the sector's
    // other blocks, and each new key opens them under its own type.
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "04 00 " + ToolKey()).status, BoardStatus::WrongKey);
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "04 00 " + newKeyA).status, Status::Ok);
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "05 01 " + newKeyB).status, Status::Ok);
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "08 00 " + ToolKey()).status, Status::Ok); // sector 2 unchanged

    // The stored key A opens the block, but its place in the reply is filled with zeros, while key
    // B is shown.
    const Reply readBack = Exchange(board, Cmd::ReadBlock14443, "07 00 " + newKeyA);
    QCOMPARE(readBack.status, Status::Ok);
    QCOMPARE(Hex(readBack.payload), "00 00 00 00 00 00 FF 07 80 69 " + newKeyB); // key A never reads back
}

namespace {
// The command set's codes as the control's errors name them: "A0 to A7".
QString CodeRange() {
    // Takes the first and the last entry of the command table, so the expected messages follow the
    // table when it grows. The text is only right while the entries are sorted by code.
    return QString::fromStdString(CommandTable::CodeText(CommandTable::Entries.front().code) + " to " +
                                  CommandTable::CodeText(CommandTable::Entries.back().code));
}
} // namespace

void tst_VirtualBoardCommands::controlLines_data() {
    // The lines of a row run in order on one field. Only the answer to the last one is compared,
    // the earlier ones set the field up.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("answer"); // to the last line; null for none
    QTest::addColumn<QString>("field");  // what "list" answers afterwards

    // Used as input lines and again inside the expected answers, where identifiers and serial
    // numbers appear in capitals.
    const QString tag = "tag E004010012345678";
    const QString card = "card 0A0B0C0D";
    const QString both = "field: tag E004010012345678, card 0A0B0C0D";
    // Qt Test stores a plain literal as a QString, which is what these two columns hold. Small
    // digits are accepted and answered in capitals.
    QTest::newRow("tag, in small letters")
        << QStringList{"tag e004010012345678"} << "ok tag E004010012345678 in the field"
        << "field: tag E004010012345678";
    QTest::newRow("card") << QStringList{"card 0a0b0c0d"} << "ok card 0A0B0C0D in the field"
                          << "field: card 0A0B0C0D";
    QTest::newRow("tag and card") << QStringList{tag, card} << "ok card 0A0B0C0D in the field" << both;
    // The field has room for one tag and one card: a second tag takes the first one's place and
    // leaves the card alone.
    QTest::newRow("a tag replaces the tag")
        << QStringList{tag, card, "tag E004010000000001"} << "ok tag E004010000000001 in the field"
        << "field: tag E004010000000001, card 0A0B0C0D";
    // The carriage return at the end counts as a blank, so lines that end in CR LF work too.
    QTest::newRow("blanks around the words")
        << QStringList{" \ttag   E004010012345678 \r"} << "ok tag E004010012345678 in the field"
        << "field: tag E004010012345678";
    QTest::newRow("remove tag") << QStringList{tag, card, "remove tag"} << "ok tag removed"
                                << "field: card 0A0B0C0D";
    QTest::newRow("remove card") << QStringList{tag, card, "remove card"} << "ok card removed"
                                 << "field: tag E004010012345678";
    QTest::newRow("remove all") << QStringList{tag, card, "remove all"} << "ok all removed"
                                << "field: empty";
    // Removing what is not there is no error, so a caller need not know what the field holds.
    QTest::newRow("remove from an empty field") << QStringList{"remove tag"} << "ok tag removed"
                                                << "field: empty";
    // The null QString means that the line gets no answer at all, which is different from an empty
    // answer.
    QTest::newRow("blank line") << QStringList{tag, "  "} << QString() << "field: tag E004010012345678";
    QTest::newRow("comment") << QStringList{"# tag E004010012345678"} << QString() << "field: empty";
    QTest::newRow("identifier too short")
        << QStringList{"tag E00401"} << "error: tag takes an identifier of 16 hexadecimal digits, not 'E00401'"
        << "field: empty";
    // The identifier has the right length but ends in G. A refused line must leave the tag of the
    // line before in place.
    QTest::newRow("identifier not hexadecimal")
        << QStringList{tag, "tag E00401001234567G"}
        << "error: tag takes an identifier of 16 hexadecimal digits, not 'E00401001234567G'"
        << "field: tag E004010012345678";
    // Everything after the command word is taken as one argument, so the message quotes both
    // numbers together.
    QTest::newRow("two serial numbers")
        << QStringList{"card 0A0B0C0D 01020304"}
        << "error: card takes a serial number of 8 hexadecimal digits, not '0A0B0C0D 01020304'"
        << "field: empty";
    // With no argument there is nothing to quote, so the message ends without the "not '...'"
    // part.
    QTest::newRow("card without a serial number")
        << QStringList{"card"} << "error: card takes a serial number of 8 hexadecimal digits"
        << "field: empty";
    QTest::newRow("remove what?") << QStringList{tag, "remove everything"}
                                  << "error: remove takes tag, card or all, not 'everything'"
                                  << "field: tag E004010012345678";
    QTest::newRow("list with a word") << QStringList{"list tags"} << "error: list takes nothing, not 'tags'"
                                      << "field: empty";
    // Command words must be in small letters, unlike identifiers, serial numbers and command
    // codes.
    QTest::newRow("unknown command") << QStringList{"TAG E004010012345678"}
                                     << "error: unknown command 'TAG'; the commands are tag, card, remove, list, "
                                        "fault and after"
                                     << "field: empty";
    // The code is taken in small letters and answered in capitals.
    QTest::newRow("a fault armed for a command")
        << QStringList{"fault lose a6 2"} << "ok lose armed for A6 request 2 from now"
        << "field: empty";
    QTest::newRow("a fault armed for any request")
        << QStringList{"fault hangup request 5"} << "ok hangup armed for request 5 from now"
        << "field: empty";
    QTest::newRow("a fault of no known kind")
        << QStringList{"fault break A6 1"}
        << "error: fault takes a fault (corrupt, lose, silent, weak, fail or hangup) and a command code from " +
               CodeRange() + " or 'request', then a count from 1, not 'break A6 1'"
        << "field: empty";
    // Counts start at 1, the next request. A count of 0 would point at no request to come, so it
    // is refused instead of being armed for nothing.
    QTest::newRow("a fault for request 0")
        << QStringList{"fault lose request 0"}
        << "error: fault takes a fault (corrupt, lose, silent, weak, fail or hangup) and a command code from " +
               CodeRange() + " or 'request', then a count from 1, not 'lose request 0'"
        << "field: empty";
    // Arming only stores the action: the card is not in the field yet when "list" is asked.
    QTest::newRow("an action armed, the field left as it is")
        << QStringList{tag, "after A3 4 card 01020304"} << "ok 'card 01020304' armed after A3 request 4 from now"
        << "field: tag E004010012345678";
    // The action is checked when it is armed, and the error is the one its own command gives, not
    // one about "after". A mistake therefore shows at once and not at the request it waits for.
    QTest::newRow("an action the board could not run")
        << QStringList{"after request 1 tag E004"}
        << "error: tag takes an identifier of 16 hexadecimal digits, not 'E004'"
        << "field: empty";
    // "list" is a valid command by itself but changes nothing in the field, so it cannot be armed.
    QTest::newRow("an action that is no field command")
        << QStringList{"after request 1 list"}
        << "error: after takes a command code from " + CodeRange() +
               " or 'request', then a count from 1, then a tag, card or remove command, not 'request 1 list'"
        << "field: empty";
}

void tst_VirtualBoardCommands::controlLines() {
    QFETCH(QStringList, lines);
    QFETCH(QString, answer);
    QFETCH(QString, field);
    // A default Field is empty, which is why rows that put nothing in expect "field: empty".
    Field tagsAndCards;
    RequestFaults faults;

    std::optional<std::string> last;
    for (const QString &line : lines)
        last = ControlCommands::Run(line.toStdString(), tagsAndCards, faults);

    // Whether there is an answer is compared first. A mismatch ends the test here, so a missing
    // answer is not passed over by the check below.
    QCOMPARE(last.has_value(), !answer.isNull());
    if (last)
        QCOMPARE(QString::fromStdString(*last), answer);
    // Asked only after the answer was kept, so the row's own result is not replaced. value()
    // throws if "list" should give no answer.
    QCOMPARE(QString::fromStdString(ControlCommands::Run("list", tagsAndCards, faults).value()), field);
}

// Counts run from the moment of arming, separately for a given command and for requests of any
// kind. The six requests below are read, write, write, read, read, write.
void tst_VirtualBoardCommands::faultsStrikeTheRequestsTheyCount() {
    RequestFaults faults;
    // Stays in force for every read and is not used up, unlike the ones armed below, which strike
    // once.
    faults.Always(Cmd::ReadBlocks15693, Fault::Corrupt);
    faults.Arm(Fault::Lose, Cmd::WriteBlock15693, 2);
    // Without a command the count covers all requests, so this strikes the fourth one whatever it
    // is.
    faults.Arm(Fault::Hangup, std::nullopt, 4);
    // Actions are armed apart from faults: a request can have an action to run and no fault, as
    // the first write shows.
    faults.ArmAction("remove tag", Cmd::WriteBlock15693, 1);
    using Strike = std::pair<std::optional<Fault>, std::vector<std::string>>;
    // Copies the fault and the actions into a pair, which brings the comparison QCOMPARE needs.
    const auto next = [&](std::uint8_t command) {
        const RequestFaults::Strike strike = faults.Next(command);
        return Strike{strike.fault, strike.actions};
    };

    QCOMPARE(next(Cmd::ReadBlocks15693), Strike(Fault::Corrupt, {}));
    // Request 2 and the first write: the action is due, while the fault for writes has one more to
    // wait.
    QCOMPARE(next(Cmd::WriteBlock15693), Strike(std::nullopt, {"remove tag"}));
    // Request 3 and the second write: the fault armed with count 2 strikes, and the action is
    // already used up.
    QCOMPARE(next(Cmd::WriteBlock15693), Strike(Fault::Lose, {}));
    QCOMPARE(next(Cmd::ReadBlocks15693), Strike(Fault::Hangup, {})); // the one armed wins over every request's
    // Request 5: the hangup is spent, so the lasting fault shows again.
    QCOMPARE(next(Cmd::ReadBlocks15693), Strike(Fault::Corrupt, {}));
    // The third write finds nothing left for it.
    QCOMPARE(next(Cmd::WriteBlock15693), Strike(std::nullopt, {}));
}

void tst_VirtualBoardCommands::weakWriteKeepsTheLastByte() {
    VirtualBoard board;
    SendBuffer sendBuf;
    // Goes through the encoder and the request assembler as Exchange does, but returns the board's
    // answer directly, without encoding a reply.
    const auto weakly = [&](std::uint8_t cmd, const QByteArray &payloadHex) {
        return board.HandleWeakly(RequestAssembler().Feed(BuildFrame(cmd, Bytes(payloadHex), sendBuf)).at(0));
    };
    const QByteArray cardData = QByteArray("5A").repeated(16);

    // A weak write answers Ok like a full one, so the status does not give it away. Only reading
    // back does.
    QCOMPARE(weakly(Cmd::WriteBlock15693, DefaultUid + " 05 CA FE 10 03").status, Status::Ok);
    QCOMPARE(weakly(Cmd::WriteBlock14443, "09 00 " + ToolKey() + cardData).status, Status::Ok);
    // The block held 05 four times. Three bytes were replaced and the fourth kept its 05 instead
    // of taking 03. The read itself is not affected by being handled weakly.
    QCOMPARE(Hex(weakly(Cmd::ReadBlocks15693, DefaultUid + " 05 01").payload), QByteArray("00 CA FE 10 05"));

    // Read in the ordinary way, to show that the card's memory itself is short of the byte: 15
    // bytes of 5A, then the 00 a new card starts with.
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "09 00 " + ToolKey()).payload),
             QByteArray("5A ").repeated(15) + "00");
}

void tst_VirtualBoardCommands::fieldRemembersWhatLeft() {
    // Starts with an empty field, whereas a default board comes with a tag and a card.
    VirtualBoard board{Field()};
    RequestFaults faults;
    // Checks only that the line got an answer. Whether the tag or card is really there shows in
    // the exchanges that follow. A failed QVERIFY leaves just this lambda, not the test.
    const auto run = [&](const char *line) { QVERIFY(ControlCommands::Run(line, board.field(), faults)); };
    const QByteArray cardData = QByteArray("5A").repeated(16);

    run("tag E004010000000001");
    run("card 01020304");
    // Marks the first tag and the first card with content of their own, so that they can be told
    // from new ones later.
    QCOMPARE(Exchange(board, Cmd::WriteBlock15693, "E0 04 01 00 00 00 00 01 05 CA FE 10 03").status, Status::Ok);
    QCOMPARE(Exchange(board, Cmd::WriteBlock14443, "09 00 " + ToolKey() + cardData).status, Status::Ok);

    // The second tag and card push the first ones out without a "remove". Both must start with the
    // content of new ones and not take over what was written before.
    run("tag E004010000000002");
    run("card 05060708");
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlocks15693, "E0 04 01 00 00 00 00 02 05 01").payload),
             "00 " + Hex(Bytes(InitialBlocks(5, 1)))); // a new tag
    QCOMPARE(Hex(Exchange(board, Cmd::ReadSerial14443).payload), QByteArray("05 06 07 08"));
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "09 00 " + ToolKey()).payload),
             Hex(std::vector<std::uint8_t>(16))); // a new card

    // Now everything leaves by command. Putting the first identifier and serial number back must
    // bring up the memory written earlier: the field keeps it by these numbers.
    run("remove all");
    run("tag E004010000000001");
    run("card 01020304");
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlocks15693, "E0 04 01 00 00 00 00 01 05 01").payload),
             QByteArray("00 CA FE 10 03"));
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "09 00 " + ToolKey()).payload), Hex(Bytes(cardData)));
}

// Tag commands answer NoTag and card commands NoCard, whichever identifier or key they bring.
void tst_VirtualBoardCommands::emptyFieldStatuses_data() {
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<quint8>("status");

    const QByteArray anyTag = "00 00 00 00 00 00 00 00";
    QTest::newRow("tag serial number") << Cmd::ReadSerial15693 << QByteArray() << BoardStatus::NoTag;
    QTest::newRow("tag read") << Cmd::ReadBlocks15693 << DefaultUid + "00 01" << BoardStatus::NoTag;
    // Eight zeros accept whichever tag is there, but there has to be one.
    QTest::newRow("tag read, any tag") << Cmd::ReadBlocks15693 << anyTag + "00 01" << BoardStatus::NoTag;
    QTest::newRow("tag write") << Cmd::WriteBlock15693 << anyTag + "00 01 02 03 04" << BoardStatus::NoTag;
    QTest::newRow("tag information") << Cmd::TagInfo15693 << anyTag << BoardStatus::NoTag;
    QTest::newRow("card serial number") << Cmd::ReadSerial14443 << QByteArray() << BoardStatus::NoCard;
    QTest::newRow("card read") << Cmd::ReadBlock14443 << "04 00 " + ToolKey() << BoardStatus::NoCard;
    // 32 digits are the 16 data bytes, so the length is right and the missing card decides.
    QTest::newRow("card write") << Cmd::WriteBlock14443 << "04 00 " + ToolKey() + QByteArray(32, '0')
                                << BoardStatus::NoCard;
    // The length is checked before the field is looked at.
    QTest::newRow("bad length still first") << Cmd::ReadSerial15693 << QByteArray("00") << BoardStatus::BadLength;
}

void tst_VirtualBoardCommands::emptyFieldStatuses() {
    QFETCH(quint8, cmd);
    QFETCH(QByteArray, payload);
    QFETCH(quint8, status);
    VirtualBoard board{Field()};

    const Reply reply = Exchange(board, cmd, payload);

    QCOMPARE(reply.status, status);
    QVERIFY(reply.payload.empty());
}

namespace {
// A tag whose block n holds the byte n in each of its bytes.
VicinityTag NumberedTag(std::size_t blockCount, std::size_t blockSize, const VicinityTag::Details &details) {
    // With blocks of 8 bytes, bytes 16 to 23 give 16 / 8 = 2 up to 23 / 8 = 2, so they form block
    // 2. Numbers up to 255 fit the byte, enough for the 256 blocks used here at most.
    std::vector<std::uint8_t> memory(blockCount * blockSize);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(i / blockSize);
    // The identifier is the default one, so DefaultUid addresses this tag in the exchanges.
    return VicinityTag(VirtualBoard::DefaultUid, details, blockSize, std::move(memory));
}

// Takes the tag by value and moves it on into the board. The field gets no card.
VirtualBoard BoardWith(VicinityTag tag) {
    Field field;
    field.PutTag(std::move(tag));
    return VirtualBoard(std::move(field));
}
} // namespace

void tst_VirtualBoardCommands::tagOfEightyBlocks() {
    // More blocks than the default tag's 64, so a limit fixed at 64 anywhere would show.
    VirtualBoard board = BoardWith(NumberedTag(80, 4, VicinityTag::NewDetails));

    // 80 blocks are reported as 4F, that is 79.
    QCOMPARE(Hex(Exchange(board, Cmd::TagInfo15693, DefaultUid).payload), "0F " + DefaultUid + " 00 00 4F 03 01");
    const Reply read = Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "46 0A"); // blocks 70 to 79
    QCOMPARE(read.status, Status::Ok);
    QCOMPARE(Hex(read.payload), Hex(Bytes("00" + InitialBlocks(70, 10))));
    // Block 79 exists and block 80 does not, so the run is refused. The write below shows that 79
    // itself is in reach.
    QCOMPARE(Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "4F 02").status, BoardStatus::NoSuchBlock);

    QCOMPARE(Exchange(board, Cmd::WriteBlock15693, DefaultUid + "4F 01 02 03 04").status, Status::Ok);
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "4F 01").payload), QByteArray("00 01 02 03 04"));
}

void tst_VirtualBoardCommands::replyLimitFollowsBlockSize_data() {
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("count");
    QTest::addColumn<quint8>("status");

    // A reply holds 252 payload bytes: the flags byte and the blocks.
    QTest::newRow("62 blocks of 4") << 4 << 62 << Status::Ok;
    // The flags byte leaves 251 bytes for blocks: 251 / 4 gives 62, 251 / 8 gives 31, 251 / 32
    // gives 7, and blocks of one byte use all 251. Each pair of rows takes that number and one
    // more.
    QTest::newRow("63 blocks of 4") << 4 << 63 << BoardStatus::ReplyTooLong;
    QTest::newRow("31 blocks of 8") << 8 << 31 << Status::Ok;
    QTest::newRow("32 blocks of 8") << 8 << 32 << BoardStatus::ReplyTooLong;
    QTest::newRow("7 blocks of 32") << 32 << 7 << Status::Ok;
    QTest::newRow("8 blocks of 32") << 32 << 8 << BoardStatus::ReplyTooLong;
    QTest::newRow("251 blocks of 1") << 1 << 251 << Status::Ok;
    QTest::newRow("252 blocks of 1") << 1 << 252 << BoardStatus::ReplyTooLong;
}

void tst_VirtualBoardCommands::replyLimitFollowsBlockSize() {
    QFETCH(int, blockSize);
    QFETCH(int, count);
    QFETCH(quint8, status);
    // The tag is filled up to the block limit, so even a run of 252 blocks exists and only the
    // length of the reply can refuse it.
    VirtualBoard board = BoardWith(NumberedTag(Tag15693::MaxBlocks, blockSize, VicinityTag::NewDetails));

    // The count in hexadecimal, padded to two digits so that it makes a whole byte: 7 becomes "07"
    // and 251 becomes "fb".
    const QByteArray run = "00 " + QByteArray::number(count, 16).rightJustified(2, '0');

    // Straight to the board: the host's receive buffer takes replies of up to 250 payload bytes only.
    const BoardAnswer answer = board.Handle(Request{Cmd::ReadBlocks15693, Bytes(DefaultUid + run), true});

    QCOMPARE(answer.status, status);
    // For 31 blocks of 8 that is 1 + 248 = 249 bytes. A refused read brings none.
    QCOMPARE(answer.payload.size(), status == Status::Ok ? std::size_t(1 + count * blockSize) : 0);
}

void tst_VirtualBoardCommands::onlyFourByteBlocksAreWritten() {
    // Blocks 0 to 15 of 8 bytes, while a write request carries 4 data bytes.
    VirtualBoard board = BoardWith(NumberedTag(16, 8, VicinityTag::NewDetails));

    QCOMPARE(Exchange(board, Cmd::WriteBlock15693, DefaultUid + "02 01 02 03 04").status,
             BoardStatus::NotFourByteBlocks);
    // Hexadecimal 10 is 16, the first block past the end. The block size would refuse this write
    // too, so the status shows that the block number is checked first.
    QCOMPARE(Exchange(board, Cmd::WriteBlock15693, DefaultUid + "10 01 02 03 04").status, BoardStatus::NoSuchBlock);
    // The refused write must not have changed the first half of the block.
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlocks15693, DefaultUid + "02 01").payload),
             QByteArray("00 02 02 02 02 02 02 02 02"));
}

void tst_VirtualBoardCommands::systemInformationLeavesOutMissingFields_data() {
    QTest::addColumn<int>("blockCount");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<VicinityTag::Details>("details");
    QTest::addColumn<QByteArray>("information");
    QTest::addColumn<QByteArray>("serialNumber"); // the A4 reply

    // The details are DSFID, AFI and IC reference, in that order. In the reply the memory size
    // stands between AFI and IC reference, so 33 comes last.
    QTest::newRow("every field") << 64 << 4 << VicinityTag::Details{0x11, 0x22, 0x33}
                                 << "0F " + DefaultUid + " 11 22 3F 03 33"
                                 << "00 11 " + DefaultUid;
    // The flags tell which fields follow. 04 stands for the memory size alone, here 00 07 for one
    // block of 8 bytes. The serial number reply has no such flags, so it keeps the DSFID's place
    // and fills it with 00.
    QTest::newRow("none, DSFID answered as 0") << 1 << 8 << VicinityTag::Details{} << "04 " + DefaultUid + " 00 07"
                                               << "00 00 " + DefaultUid;
    // 06 is the 04 of the memory size plus 02 for the AFI. 256 blocks of 32 bytes are the largest
    // memory a tag can have, sent as FF and 1F.
    QTest::newRow("AFI only") << 256 << 32 << VicinityTag::Details{std::nullopt, 0xA5, std::nullopt}
                              << "06 " + DefaultUid + " A5 FF 1F"
                              << "00 00 " + DefaultUid;
}

void tst_VirtualBoardCommands::systemInformationLeavesOutMissingFields() {
    QFETCH(int, blockCount);
    QFETCH(int, blockSize);
    QFETCH(VicinityTag::Details, details);
    QFETCH(QByteArray, information);
    QFETCH(QByteArray, serialNumber);
    VirtualBoard board = BoardWith(NumberedTag(blockCount, blockSize, details));

    QCOMPARE(Hex(Exchange(board, Cmd::TagInfo15693, DefaultUid).payload), Hex(Bytes(information)));
    QCOMPARE(Hex(Exchange(board, Cmd::ReadSerial15693).payload), Hex(Bytes(serialNumber)));
}

// The first four rows lie just outside the limits of 1 to 256 blocks and 1 to 32 bytes per block.
void tst_VirtualBoardCommands::refusesImpossibleTagMemory_data() {
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("memorySize");

    QTest::newRow("no blocks") << 4 << 0;
    QTest::newRow("257 blocks") << 4 << 257 * 4;
    QTest::newRow("blocks of 0 bytes") << 0 << 4;
    // One whole block, so only its size is out of range.
    QTest::newRow("blocks of 33 bytes") << 33 << 33;
    // 10 bytes are two blocks of 4 and 2 bytes left over.
    QTest::newRow("not whole blocks") << 4 << 10;
}

void tst_VirtualBoardCommands::refusesImpossibleTagMemory() {
    QFETCH(int, blockSize);
    QFETCH(int, memorySize);

    // The constructor itself has to throw, so no tag with such a memory can come into being. An
    // exception of another type does not pass.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, VicinityTag(VirtualBoard::DefaultUid, VicinityTag::NewDetails,
                                                                blockSize, std::vector<std::uint8_t>(memorySize)));
}

// Block 4 and the trailer of its sector known, with keys of their own; the rest as a new card's.
void tst_VirtualBoardCommands::cardFromKnownBlocks() {
    const QByteArray data = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";
    const QByteArray keyA = "A0 A1 A2 A3 A4 A5";
    // Indexed by block number. Blocks left unset get what a new card holds.
    SectorCard::KnownBlocks known;
    known[4] = ExactBytes<16>(Bytes(data));
    // Block 7 sets the keys for the whole of sector 1, so block 4 can only be read with the key
    // given here.
    known[7] = ExactBytes<16>(Bytes(keyA + " FF 07 80 69 B0 B1 B2 B3 B4 B5"));
    Field field;
    // The first key is the one for the sectors whose trailer is not among the known blocks, such
    // as sectors 0 and 2 below.
    field.PutCard(SectorCard(Field::NewCardKey(), {0x0A, 0x0B, 0x0C, 0x0D}, known));
    VirtualBoard board(std::move(field));

    QCOMPARE(Hex(Exchange(board, Cmd::ReadSerial14443).payload), QByteArray("0A 0B 0C 0D"));
    // 14 characters are five bytes with the blanks between them. The check byte is the XOR of the
    // serial: 0A ^ 0B = 01, 01 ^ 0C = 0D, 0D ^ 0D = 00.
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "00 00 " + ToolKey()).payload).left(14),
             QByteArray("0A 0B 0C 0D 00")); // the serial and its check byte
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "04 00 " + ToolKey()).status, BoardStatus::WrongKey);
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "04 00 " + keyA).payload), Hex(Bytes(data)));
    // Block 5 was not given, so it holds zeros, but its sector's known trailer still decides the
    // key.
    QCOMPARE(Hex(Exchange(board, Cmd::ReadBlock14443, "05 00 " + keyA).payload), Hex(std::vector<std::uint8_t>(16)));
    QCOMPARE(Exchange(board, Cmd::ReadBlock14443, "08 00 " + ToolKey()).status, Status::Ok); // a default trailer
}

// Each line a whole JSON object: what the field held with key A as the card holds it, then only the writes the
// board made, then every tag and card it knew.
void tst_VirtualBoardCommands::journalRecordsWhatTheBoardHolds() {
    // Removes the folder with the journal in it when the test ends.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.jsonl"));
    // Declared outside the inner block, so the board outlives the journal it is given a pointer
    // to. It must not be sent a request after that block, because the journal is gone by then.
    VirtualBoard board;
    {
        Journal journal(path.toStdString());
        board.KeepJournal(&journal);
        // Setting the journal writes no line by itself. The field is recorded by this call, before
        // the writes, so its line shows the memory as it was.
        journal.FieldChanged(board.field());
        QCOMPARE(Exchange(board, Cmd::WriteBlock15693, DefaultUid + "05 02 03 10 AA").status, Status::Ok);
        // Refused for its identifier, so it must leave no line: the journal holds writes made, not
        // writes asked for.
        QCOMPARE(Exchange(board, Cmd::WriteBlock15693, "11 22 33 44 55 66 77 88 05 00 00 00 00").status,
                 BoardStatus::WrongUid);
        const QByteArray trailer = "A0 A1 A2 A3 A4 A5 FF 07 80 69 " + ToolKey();
        // Opens the sector with key B and changes key A, leaving key B as it was.
        QCOMPARE(Exchange(board, Cmd::WriteBlock14443, "07 01 " + ToolKey() + trailer).status, Status::Ok);
        // Writes the closing line. The journal is then destroyed at the end of the block, before
        // the file is read.
        journal.Stopped(board.field());
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QJsonObject> lines;
    // The text ends in a line break, so splitting leaves an empty piece at the end, which is
    // skipped.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    // Field, tag write, card write and memory. The count is checked before the lines are indexed,
    // so a short journal ends the test here.
    QCOMPARE(lines.size(), 4);
    const QString key = QString::fromLatin1(ToolKey());
    QCOMPARE(lines[0][u"event"].toString(), QStringLiteral("field"));
    QCOMPARE(lines[0][u"tag"][u"uid"].toString(), QStringLiteral("78563412000104E0"));
    QCOMPARE(lines[0][u"tag"][u"blocks"][5].toString(), QStringLiteral("05050505"));
    // Block 3 is the trailer of sector 0. The journal shows its key A, where a read over the link
    // gives zeros.
    QCOMPARE(lines[0][u"card"][u"blocks"][3].toString(), key + QStringLiteral("FF078069") + key);
    // Compares the whole object, so an additional or missing member fails too. The order of the
    // members does not matter.
    QCOMPARE(lines[1], QJsonDocument::fromJson(R"({"event":"tag-write","uid":"78563412000104E0","block":5,)"
                                               R"("bytes":"020310AA"})")
                           .object());
    // The serial number of the card a default board comes with.
    QCOMPARE(lines[2][u"serial"].toString(), QStringLiteral("9C5B3E71"));
    QCOMPARE(lines[2][u"block"].toInt(), 7);
    QCOMPARE(lines[2][u"bytes"].toString(), QStringLiteral("A0A1A2A3A4A5FF078069") + key);
    QCOMPARE(lines[3][u"event"].toString(), QStringLiteral("memory"));
    // The memory line holds the written bytes, where block 5 was still 05050505 in the first line.
    QCOMPARE(lines[3][u"tags"][0][u"blocks"][5].toString(), QStringLiteral("020310AA"));
}

void tst_VirtualBoardCommands::journalThatCannotBeCreated() {
    QTemporaryDir folder;
    // The folders in between do not exist, and the journal is not expected to create them.
    const std::string path = folder.filePath(QStringLiteral("no/such/folder/journal.jsonl")).toStdString();
    try {
        Journal journal(path);
        // Reached only if the constructor did not throw. QFAIL records the failure and returns, it
        // throws nothing the handler below could catch.
        QFAIL("a journal in a missing folder was created");
    } catch (const std::runtime_error &error) {
        // The message must name the path and, in the next check, the system's reason, so that a
        // user can tell which file failed and why. The message itself is printed if either is
        // missing.
        QVERIFY2(std::string(error.what()).find(path) != std::string::npos, error.what());
        QVERIFY2(std::string(error.what()).find("No such file or directory") != std::string::npos, error.what());
    }
}

// Creates no application object, so a test added here cannot rely on one or on its event loop. The
// .moc file is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_APPLESS_MAIN(tst_VirtualBoardCommands)
#include "tst_VirtualBoardCommands.moc"
