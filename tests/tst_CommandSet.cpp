// The command set's payload layouts, the tag's system information, and what the receive assembler tells
// an observer about the bytes it takes and drops.
#include "DocTables.h"
#include "FrameTestSupport.h"

#include "link/ReceiveAssembler.h"
#include "protocol/CommandSet.h"
#include "protocol/CommandTable.h"
#include "protocol/SystemInformation.h"

#include <QtTest>

using ByteVector = std::vector<std::uint8_t>;
// QTest columns and QFETCH carry values through QVariant, which needs the type registered under
// this one-word name.
Q_DECLARE_METATYPE(ByteVector)

namespace {
// In wire order, with E0 last; the expected payloads below repeat these bytes unchanged.
const Tag15693::Uid Uid{0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};
const Card14443::Key Key{0x5C, 0x1E, 0x8A, 0x3B, 0x72, 0xD4};

// The layout's size is the one the command table gives its command.
template <typename Request> void CheckReadBack(const ByteVector &payload) {
    // QCOMPARE and QVERIFY return from this helper only, not from the test that called it, so
    // callers should have nothing after the call that relies on its success.
    QCOMPARE(payload.size(), Request::Size);
    const CommandTable::Entry *command = CommandTable::Find(Request::Code);
    // Leaves before the next line would dereference a null entry for a code the table lacks.
    QVERIFY(command != nullptr);
    QCOMPARE(command->requestSize, Request::Size);
    // From and Payload must be inverses: a field that one of them puts in a different place, or
    // leaves out, changes the bytes.
    QCOMPARE(Request::From(payload).Payload(), payload);
}

struct Event {
    QByteArray wire;
    QString what;
    bool operator==(const Event &) const = default;
};

// Both callbacks append to the same list, so the order between frames and dropped bytes can be
// checked as well as their content. The wire bytes are stored as hex text and do not depend on the
// spans after the call.
class Recorder : public ReceiveObserver {
public:
    // The status is written as two lower-case hex digits: 0x00 gives "frame 00" and 0xFE gives
    // "frame fe". The second span is ignored.
    void FrameReceived(std::span<const std::uint8_t> wire, std::span<const std::uint8_t>, const Reply &reply) override {
        events.push_back({Hex(wire), QStringLiteral("frame %1").arg(reply.status, 2, 16, QLatin1Char('0'))});
    }
    void BytesDropped(std::span<const std::uint8_t> wire, Dropped why) override {
        // Indexed by the enumerator's number, so the names have to stand in the order in which
        // Dropped declares its values.
        static const char *const names[] = {"outside", "restarted", "overflow", "discarded"};
        events.push_back({Hex(wire), QString::fromLatin1(names[static_cast<int>(why)])});
    }
    std::vector<Event> events;
};
} // namespace

class tst_CommandSet : public QObject {
    Q_OBJECT
private slots:
    void requestLayouts_data() {
        // Selects the request type in requestLayouts, because a template argument cannot come from
        // a data row. The numbers here must match the cases there.
        QTest::addColumn<int>("kind");
        QTest::addColumn<ByteVector>("payload");
        QTest::addColumn<ByteVector>("expected");
        // Sector 1, block 2 is absolute block 1 x 4 + 2 = 6, hence 06; key type B is sent as 01,
        // and the six key bytes follow.
        QTest::newRow("A2 sector 1 block 2, key B")
            << 0 << CardBlockRead{Card14443::AbsoluteBlock(1, 2), Card14443::KeyTypeB, Key}.Payload()
            << Bytes("06 01 5C 1E 8A 3B 72 D4");
        Card14443::Block data{};
        data.fill(0x11);
        // Sector 15, block 3 is block 15 x 4 + 3 = 63, or 3F; key type A is 00. The 8 bytes that a
        // card read also has come first, then the 16 data bytes.
        QTest::newRow("A3 block 63, key A")
            << 1 << CardBlockWrite{{Card14443::AbsoluteBlock(15, 3), Card14443::KeyTypeA, Key}, data}.Payload()
            << Bytes("3F 00 5C 1E 8A 3B 72 D4 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11");
        // The identifier is followed by the first block and a count, not a last block: 62 blocks
        // (3E) from block 2 end at 2 + 62 - 1 = 63.
        QTest::newRow("A5 blocks 2..63") << 2 << TagBlocksRead{Uid, 2, 62}.Payload()
                                         << Bytes("78 56 34 12 00 01 04 E0 02 3E");
        // Eight identifier bytes, the block number and four data bytes make 13.
        QTest::newRow("A6 block 9") << 3 << TagBlockWrite{Uid, 9, {0x10, 0x02, 0x03, 0xFF}}.Payload()
                                    << Bytes("78 56 34 12 00 01 04 E0 09 10 02 03 FF");
        QTest::newRow("A7") << 4 << TagInfoRead{Uid}.Payload() << Bytes("78 56 34 12 00 01 04 E0");
    }

    // Each request lays its fields out as the command table says, and the board reads back what was built.
    void requestLayouts() {
        QFETCH(int, kind);
        QFETCH(ByteVector, payload);
        QFETCH(ByteVector, expected);
        // The payload is first checked against bytes written out by hand. The read-back alone
        // would also pass if From and Payload shared the same wrong layout.
        QCOMPARE(Hex(payload), Hex(expected));
        switch (kind) {
        case 0:
            CheckReadBack<CardBlockRead>(payload);
            break;
        case 1:
            CheckReadBack<CardBlockWrite>(payload);
            break;
        case 2:
            CheckReadBack<TagBlocksRead>(payload);
            break;
        case 3:
            CheckReadBack<TagBlockWrite>(payload);
            break;
        default:
            CheckReadBack<TagInfoRead>(payload);
        }
    }

    void replyLayouts() {
        // Two bytes stand before the identifier, the first argument supplying only one value for
        // them. TagSerial has to skip both to give the identifier back.
        const ByteVector serial = ReplyLayout::TagSerialReply(0x00, Uid);
        QCOMPARE(Hex(serial), Hex(Bytes("00 00 78 56 34 12 00 01 04 E0")));
        QCOMPARE(Hex(ReplyLayout::TagSerial(serial)), Hex(Uid));
        // One leading byte comes before the block data and is cut off.
        QCOMPARE(Hex(ReplyLayout::TagBlocks(Bytes("00 01 01 01 01"))), QByteArray("01 01 01 01"));
        // With only the leading byte, or with nothing at all, the result is an empty span and not
        // a read past the end.
        QVERIFY(ReplyLayout::TagBlocks(Bytes("00")).empty());
        QVERIFY(ReplyLayout::TagSerial({}).empty());
        // A full read is 1 + 62 x 4 = 249 bytes, the size successSize expects for it.
        QCOMPARE(ReplyLayout::MaxBlocksPerRead, std::size_t{62});
    }

    // A block's sector and trailer, and where a trailer keeps its keys: key A first, the access bits, key B last.
    void cardLayout() {
        struct Place {
            std::size_t block, sector, trailer;
        };
        // Four blocks make a sector, the last being its trailer: block 62 lies in sector 62 / 4 =
        // 15, whose trailer is 15 x 4 + 3 = 63. Block 3 is a trailer already and maps to itself,
        // while 4 opens the next sector.
        for (const Place place : std::initializer_list<Place>{{0, 0, 3}, {3, 0, 3}, {4, 1, 7}, {62, 15, 63}}) {
            QCOMPARE(Card14443::SectorOf(place.block), place.sector);
            QCOMPARE(Card14443::TrailerOf(place.block), place.trailer);
        }
        // Key A fills bytes 0 to 5, the access bytes 6 to 9 and key B bytes 10 to 15. The two keys
        // differ here so that a mix-up would show.
        const Card14443::Block trailer{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xFF, 0x07,
                                       0x80, 0x69, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
        QCOMPARE(Hex(Card14443::KeyAIn(trailer)), QByteArray("A0 A1 A2 A3 A4 A5"));
        QCOMPARE(Hex(Card14443::KeyBIn(trailer)), QByteArray("B0 B1 B2 B3 B4 B5"));
        QCOMPARE(Hex(Card14443::KeyIn(trailer, Card14443::KeyTypeA)), QByteArray("A0 A1 A2 A3 A4 A5"));
        QCOMPARE(Hex(Card14443::KeyIn(trailer, Card14443::KeyTypeB)), QByteArray("B0 B1 B2 B3 B4 B5"));
    }

    // The reply size a request fixes, by which a reply meant for another request is told apart.
    void successSize_data() {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<ByteVector>("request");
        QTest::addColumn<int>("size"); // -1: not fixed
        // One leading byte and 1 x 4 block bytes.
        QTest::newRow("A5, 1 block") << int{Cmd::ReadBlocks15693} << TagBlocksRead{Uid, 5, 1}.Payload() << 5;
        // The count in the request decides: 1 + 62 x 4 = 249.
        QTest::newRow("A5, 62 blocks") << int{Cmd::ReadBlocks15693} << TagBlocksRead{Uid, 2, 62}.Payload() << 249;
        // A write is answered without payload, so its size is fixed at 0, which is not the same as
        // "not fixed".
        QTest::newRow("A6") << int{Cmd::WriteBlock15693} << TagBlockWrite{Uid, 9, {}}.Payload() << 0;
        QTest::newRow("A2") << int{Cmd::ReadBlock14443} << CardBlockRead{4, Card14443::KeyTypeA, Key}.Payload() << 16;
        QTest::newRow("A3") << int{Cmd::WriteBlock14443} << CardBlockWrite{}.Payload() << 0;
        // The information reply has optional fields, as the systemInformation rows show, so the
        // request cannot tell its length.
        QTest::newRow("A7 varies") << int{Cmd::TagInfo15693} << TagInfoRead{Uid}.Payload() << -1;
        QTest::newRow("A1 varies") << int{Cmd::ReadSerial14443} << ByteVector{} << -1;
    }
    void successSize() {
        QFETCH(int, cmd);
        QFETCH(ByteVector, request);
        QFETCH(int, size);
        // The whole request payload is handed over, not just the command, because the size of an
        // A5 reply depends on the count inside it.
        const std::optional<std::size_t> fixed = CommandTable::SuccessSize(static_cast<std::uint8_t>(cmd), request);
        // An absent size becomes -1, which no real size can be, so one comparison covers both
        // kinds of row.
        QCOMPARE(fixed ? static_cast<int>(*fixed) : -1, size);
    }

    // docs/protocol.md's table of commands gives each command of the command table, by its code and the name the
    // trace prints, in the order of the codes; the range of codes it names for the frame's CMD field and the byte
    // stuffing is the table's.
    void commandsDocumentedAsTheTableHasThem() {
        // A string_view need not end in a null character, so its length is passed along.
        const auto text = [](std::string_view view) {
            return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
        };
        QStringList table;
        for (const CommandTable::Entry &command : CommandTable::Entries)
            table << text(CommandTable::CodeText(command.code)) + u'|' + text(command.name);
        const QString doc = QStringLiteral(QUORVAN_PROTOCOL_DOC);
        QStringList documented;
        // value() gives an empty string for a missing cell, so a short table row shows up as a
        // failed comparison and not as an out-of-range access.
        for (const QStringList &row : DocTable(doc, QStringLiteral("## The commands")))
            documented << Quoted(row.value(0)).join(u' ') + u'|' + row.value(1);
        QCOMPARE(documented, table);

        // Taking front and back as the limits relies on the entries being sorted by code.
        const QString codes = text(CommandTable::CodeText(CommandTable::Entries.front().code)) + u'-' +
                              text(CommandTable::CodeText(CommandTable::Entries.back().code));
        QStringList ranges;
        // Finds two backquoted two-digit hex codes joined by " to " or an en dash. Anything else
        // in the document written in that form would be collected as well and break the count of
        // two below.
        for (const QRegularExpressionMatch &range :
             QRegularExpression(QStringLiteral("`([0-9A-F]{2})`(?: to |\u2013)`([0-9A-F]{2})`"))
                 .globalMatch(DocText(doc)))
            ranges << range.captured(1) + u'-' + range.captured(2);
        // Exactly two ranges are expected, the same one twice: once for the CMD field and once for
        // the byte stuffing.
        QCOMPARE(ranges, QStringList({codes, codes}));
    }

    void systemInformation_data() {
        QTest::addColumn<ByteVector>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("fields"); // dsfid afi count size ic, "-" where absent
        // In the first byte, bit 0 announces the DSFID, bit 1 the AFI, bit 2 the memory size and
        // bit 3 the IC reference. Memory size takes two bytes, each one less than its value: 3F
        // means 64 blocks and 03 means 4 bytes.
        QTest::newRow("every field") << Bytes("0F 78 56 34 12 00 01 04 E0 00 00 3F 03 01") << true << "00 00 64 4 01";
        // 0A sets bits 1 and 3, so the byte after the identifier is the AFI and the next one the
        // IC reference.
        QTest::newRow("only AFI and IC") << Bytes("0A 78 56 34 12 00 01 04 E0 07 17") << true << "- 07 - - 17";
        QTest::newRow("no optional field") << Bytes("00 78 56 34 12 00 01 04 E0") << true << "- - - - -";
        // 1B is 27, so 28 blocks. E3 masked with 1F is 3, so 4 bytes a block.
        QTest::newRow("block size in low five bits")
            << Bytes("04 78 56 34 12 00 01 04 E0 1B E3") << true << "- - 28 4 -";
        // 0F promises five bytes after the identifier, but only three follow.
        QTest::newRow("field announced but missing") << Bytes("0F 78 56 34 12 00 01 04 E0 00 00 3F") << false << "";
        // 01 promises a DSFID alone, so the second byte is left over. Surplus bytes make the whole
        // reply invalid; they are not ignored.
        QTest::newRow("more than announced") << Bytes("01 78 56 34 12 00 01 04 E0 00 00") << false << "";
        QTest::newRow("short identifier") << Bytes("00 78 56 34") << false << "";
        QTest::newRow("empty") << ByteVector{} << false << "";
    }

    void systemInformation() {
        QFETCH(ByteVector, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, fields);
        const auto info = SystemInformation::Parse(bytes);
        QCOMPARE(info.has_value(), valid);
        // Nothing was parsed, so there is no value to look into below.
        if (!valid)
            return;
        // Hex values are padded to two digits and decimal ones are not; an absent field becomes
        // "-", which keeps it apart from a field that is present and zero.
        const auto show = [](auto value, int base) {
            return value ? QString::number(*value, base).rightJustified(base == 16 ? 2 : 1, u'0').toUpper()
                         : QStringLiteral("-");
        };
        const QString got = QStringList{show(info->dsfid, 16), show(info->afi, 16), show(info->blockCount, 10),
                                        show(info->blockSize, 10), show(info->icReference, 16)}
                                .join(u' ');
        QCOMPARE(got, fields);
        QCOMPARE(Hex(info->uid), Hex(Uid));
        // E3 would come back as 03. The row is recognised by the words "five bits" in its name, so
        // they have to stay in it.
        if (!QByteArray(QTest::currentDataTag()).contains("five bits")) // the three high bits are not kept
            QCOMPARE(Hex(info->Encode()), Hex(bytes));
    }

    // The observer hears of every byte once, as it was on the wire; the replies handed out do not change.
    void observerHearsEveryByte() {
        // The payload contains 02, the value that also opens a frame. It must neither restart the
        // assembler nor be reported in any form but that on the wire.
        const QByteArray good = EncodeReply({Cmd::ReadSerial15693, 0x00, Bytes("00 00 10 02")});
        const QByteArray damaged = AsByteArray(BuildReply(Cmd::Connect, 0x00, {}, ReplyChecksum::Spoiled));
        // Opens a frame that never ends. The good reply fed after it begins a new one, and the
        // four bytes are then reported as "restarted".
        const QByteArray unfinished = QByteArray::fromHex("02 0D A4 00");
        // The first chunk ends three bytes into the good reply, so a frame has to survive the gap
        // between two Feed calls. "AB" and "CD" are letters here, not hex: they arrive as 41 42
        // and 43 44.
        const std::vector<QByteArray> chunks = {"AB" + good.left(3), good.mid(3) + "CD" + damaged, unfinished, good};

        // Gets the same chunks without an observer. Equal results after every chunk show that
        // observing changes nothing in the replies.
        ReceiveAssembler plain;
        ReceiveAssembler observed;
        Recorder recorder;
        observed.SetObserver(&recorder);
        for (const QByteArray &chunk : chunks)
            QCOMPARE(observed.Feed(AsSpan(chunk)), plain.Feed(AsSpan(chunk)));

        // Concatenated, these events give back every byte fed in, in order. The damaged reply was
        // built with status 00 but is handed out as a frame with status FE, not reported as
        // dropped.
        const std::vector<Event> expected = {
            {"41 42", "outside"},
            {Hex(AsSpan(good)), "frame 00"},
            {"43 44", "outside"},
            {Hex(AsSpan(damaged)), "frame fe"},
            {Hex(AsSpan(unfinished)), "restarted"},
            {Hex(AsSpan(good)), "frame 00"},
        };
        // Checked first, so that the loop cannot index past the recorded events.
        QCOMPARE(recorder.events.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(recorder.events[i].wire, expected[i].wire);
            QCOMPARE(recorder.events[i].what, expected[i].what);
        }
    }

    void observerHearsOverflow() {
        ReceiveAssembler assembler;
        Recorder recorder;
        assembler.SetObserver(&recorder);
        // A frame start and a length byte of FF, followed by 300 bytes with no frame end among
        // them, more than the buffer can take.
        QByteArray endless = QByteArray::fromHex("02 FF");
        endless.append(300, '\x41');
        QVERIFY(assembler.Feed(AsSpan(endless)).empty());
        QCOMPARE(recorder.events.size(), std::size_t{2});
        QCOMPARE(recorder.events[0].what, QStringLiteral("overflow"));
        // The hex text puts one space between bytes, so n bytes have n - 1 spaces. The overflow
        // event must hold exactly one full buffer.
        QCOMPARE(recorder.events[0].wire.count(' ') + 1, qsizetype(ReceiveAssembler::BufferSize));
        // What remains after the overflow belongs to no frame and is reported as a single run.
        QCOMPARE(recorder.events[1].what, QStringLiteral("outside"));
    }
};

QTEST_GUILESS_MAIN(tst_CommandSet)
#include "tst_CommandSet.moc"
