// The dump formats of other RFID tools: their own files read to the dump they hold, every format written and read
// back to the same dump, and what each refuses to read or to hold, with the reason.
#include "dumps/DumpError.h"
#include "dumps/DumpFormats.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <functional>

// Lets QTest columns and QFETCH carry the dump types; without it the addColumn calls do not
// compile.
Q_DECLARE_METATYPE(TagDump)
Q_DECLARE_METATYPE(CardDump)
Q_DECLARE_METATYPE(AnyDump)

namespace {
// A file that cannot be read aborts the whole run. Empty content returned instead would be refused
// by the decoders and look like a fault in a format.
QByteArray DataFile(const QString &name) {
    QFile file(QStringLiteral(QUORVAN_DUMP_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

// The tag of the test files: the board's default identifier, 8 blocks of 4 bytes, block n holding n four times;
// the AFI and block 2 locked.
TagDump EightBlockTag() {
    // The block size is left at its default, which has to be 4 for the comparisons with the test
    // files to hold.
    TagDump tag;
    tag.uid = {0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};
    tag.dsfid = 0x00;
    tag.afi = 0x00;
    tag.icReference = 0x01;
    for (std::uint8_t n = 0; n < 8; ++n)
        tag.blocks.push_back(std::vector<std::uint8_t>(4, n));
    // One entry for each block, so the list must be as long as blocks; the entry at index 2 is the
    // locked block.
    tag.locks = TagLocks{false, true, {0, 0, 1, 0, 0, 0, 0, 0}};
    return tag;
}

// tag-slix.nfc: no DSFID, 28 blocks.
TagDump SlixTag() {
    TagDump tag;
    tag.uid = {0x81, 0xDC, 0xD0, 0x49, 0x08, 0x01, 0x04, 0xE0};
    tag.afi = 0x3D;
    tag.icReference = 0x8B;
    // Block 17, for example, is A1 11 00 00: the first byte repeats every 16 blocks, and the
    // second keeps all of them distinct.
    for (std::uint8_t n = 0; n < 28; ++n)
        tag.blocks.push_back({static_cast<std::uint8_t>(0xA0 + n % 16), n, 0, 0});
    // Lock status that is known and entirely clear, which is not the same as having no lock
    // status, as in BareTag.
    tag.locks = TagLocks{false, false, std::vector<std::uint8_t>(28, 0)};
    return tag;
}

// The blocks alone, as a raw dump or an old Proxmark3 dump holds them.
TagDump BlocksOnlyTag(std::size_t count, std::size_t size) {
    TagDump tag;
    tag.uidKnown = false;
    // Set explicitly, since callers ask for sizes other than the default.
    tag.blockSize = size;
    // The cast keeps the low byte of n, which still tells blocks apart up to a count of 256.
    for (std::size_t n = 0; n < count; ++n)
        tag.blocks.push_back(std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(n)));
    return tag;
}

// A tag with an identifier but without DSFID, AFI, IC reference or lock status, so a round trip
// shows whether a format keeps absent fields absent.
TagDump BareTag(std::size_t count, std::size_t size) {
    TagDump tag = BlocksOnlyTag(count, size);
    tag.uidKnown = true;
    tag.uid = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xE0};
    return tag;
}

// The card of the test files: the virtual board's maker's block, block 1 counting up in steps of 0x11, every
// trailer opened by the same key, block n holding n otherwise.
CardDump FullCard() {
    // Key A, four access bytes and key B, with the same key at both ends.
    const Card14443::Block trailer{0x5C, 0x1E, 0x8A, 0x3B, 0x72, 0xD4, 0xFF, 0x07,
                                   0x80, 0x69, 0x5C, 0x1E, 0x8A, 0x3B, 0x72, 0xD4};
    CardDump card;
    card.serial = {0x9C, 0x5B, 0x3E, 0x71};
    for (std::size_t n = 0; n < Card14443::BlockCount; ++n) {
        Card14443::Block block;
        block.fill(static_cast<std::uint8_t>(n));
        // The last block of every four is the sector's trailer: 3, 7, 11 and so on up to 63.
        if (n % 4 == 3)
            block = trailer;
        card.blocks[n] = block;
    }
    // Written after the loop, which fills block 0 with zeros. The first four bytes repeat the
    // serial and 88 is their XOR (9C ^ 5B ^ 3E ^ 71). The 08 and the 04 00 after it are where the
    // SAK and ATQA come from, since neither is set on the card itself.
    card.blocks[0] = {0x9C, 0x5B, 0x3E, 0x71, 0x88, 0x08, 0x04, 0x00, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
    // The last value is 15 x 0x11 = 0xFF, so nothing overflows: the block reads 00 11 22 up to FF.
    for (std::uint8_t i = 0; i < 16; ++i)
        (*card.blocks[1])[i] = static_cast<std::uint8_t>(i * 0x11);
    return card;
}

// card-mifare-classic.nfc: sector 2 unread, and sector 3's trailer without key B.
CardDump CardWithUnknownBlocks() {
    CardDump card = FullCard();
    // Blocks 8 to 11 are sector 2 and block 15 is sector 3's trailer. A trailer without key B
    // counts as unknown as a whole, although the file gives the rest of it.
    for (const std::size_t block : {8, 9, 10, 11, 15})
        card.blocks[block].reset();
    return card;
}

// Turns a refusal into its text, so that tests can check the reason. If the action succeeds, the
// fixed text returned matches no expected message and shows up in the failure. Exceptions of other
// types pass through.
QString Refusal(const std::function<void()> &action) {
    try {
        action();
    } catch (const DumpError &error) {
        return error.message;
    }
    return QStringLiteral("(not refused)");
}

// Works on its own copy, so the rows can share one original. Every occurrence is replaced, and a
// text that is not found leaves the content as it was without any warning.
QByteArray Replaced(QByteArray text, const char *before, const char *after) {
    return text.replace(before, after);
}
} // namespace

// The tests support each other. A round trip proves only that writer and reader agree, so the
// readers are also held to files of fixed content, and the writer's byte order to literal text.
// The refusal tests then cover damaged input, dumps a format has no room for, and file names that
// are never dumps.
class tst_DumpFormats : public QObject {
    Q_OBJECT

private slots:
    void readsTagFiles_data();
    void readsTagFiles();
    void readsCardFiles_data();
    void readsCardFiles();
    void roundTrips_data();
    void roundTrips();
    void writesEachFormatsByteOrder();
    void fillWritesUnknownBlocksAsTheByte();
    void unknownKeyAIsSaidInEachFormat_data();
    void unknownKeyAIsSaidInEachFormat();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void refusesWhatAFormatCannotHold_data();
    void refusesWhatAFormatCannotHold();
    void neverTakesTheStationLog_data();
    void neverTakesTheStationLog();
    void manualListsEveryFormat();
};

void tst_DumpFormats::readsTagFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<TagDump>("expected");
    // The file gives the identifier with E0 first, the reverse of the order kept in the dump. The
    // two rows below that also expect this tag show that version and tool make no difference to
    // the result.
    QTest::newRow("Flipper ISO15693-3, identifier E0 first") << "tag-iso15693-3.nfc" << EightBlockTag();
    QTest::newRow("Flipper before version 4: lock bits in the first status byte")
        << "tag-legacy-iso15693.nfc" << EightBlockTag();
    QTest::newRow("Flipper SLIX, no DSFID, its own lines skipped") << "tag-slix.nfc" << SlixTag();
    QTest::newRow("Proxmark3 15693 v4, identifier in wire order") << "tag-proxmark-v4.json" << EightBlockTag();
    // This version stores no identifier, so the dump has to say that it is unknown and not hold
    // one of zeros.
    QTest::newRow("Proxmark3 15693 v2: blocks alone") << "tag-proxmark-v2.json" << BlocksOnlyTag(4, 4);
}

void tst_DumpFormats::readsTagFiles() {
    QFETCH(QString, file);
    QFETCH(TagDump, expected);
    QVERIFY(DecodeTagDump(file, DataFile(file)) == expected);
    // DecodeDump has to find out for itself that the file holds a tag; std::get throws if it
    // decided for a card.
    QVERIFY(std::get<TagDump>(DecodeDump(file, DataFile(file))) == expected);
}

void tst_DumpFormats::readsCardFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<CardDump>("expected");
    // Loaded once and altered in memory for the rows below. The decoder sees only the name and the
    // content given in the row, so no file called card.nfc has to exist.
    const QByteArray flipper = DataFile(QStringLiteral("card-mifare-classic.nfc"));
    const QByteArray proxmark = DataFile(QStringLiteral("card-proxmark-mfc-v2.json"));
    QTest::newRow("Flipper, ?? unknown") << "card.nfc" << flipper << CardWithUnknownBlocks();
    // Version and byte order are changed together. Read by the rules of version 2, 04 00 means the
    // same as 00 04 in version 4, so the card is the same.
    QTest::newRow("Flipper version 2, ATQA low byte first")
        << "card.nfc" << Replaced(Replaced(flipper, "Version: 4", "Version: 2"), "ATQA: 00 04", "ATQA: 04 00")
        << CardWithUnknownBlocks();
    // An ATQA that agrees with block 0 is not stored separately, so the other cards leave it
    // unset. One that differs has to be kept, and in the order low byte first: the file's 00 44
    // becomes 44 00.
    CardDump otherAtqa = CardWithUnknownBlocks();
    otherAtqa.atqa = CardDump::Atqa{0x44, 0x00};
    QTest::newRow("Flipper, an ATQA block 0 does not say")
        << "card.nfc" << Replaced(flipper, "ATQA: 00 04", "ATQA: 00 44") << otherAtqa;
    QTest::newRow("Proxmark3 mfc v2") << "card.json" << proxmark << FullCard();
    QTest::newRow("Proxmark3 mfcard") << "card.json" << Replaced(proxmark, "mfc v2", "mfcard") << FullCard();
    QTest::newRow("eml") << "card.eml" << DataFile(QStringLiteral("card.eml")) << FullCard();
    // Neither the carriage returns nor an empty end after the last line may count as content.
    QTest::newRow("eml with CRLF and a last end of line")
        << "card.eml" << Replaced(DataFile(QStringLiteral("card.eml")), "\n", "\r\n") + "\r\n"
        << FullCard();
    QTest::newRow("mfd") << "card.mfd" << DataFile(QStringLiteral("card.mfd")) << FullCard();
    // The same 1024 bytes under the extension .bin come out as a card, through DecodeCardDump and
    // DecodeDump alike.
    QTest::newRow("bin of a card command") << "card.bin" << DataFile(QStringLiteral("card.mfd")) << FullCard();
}

void tst_DumpFormats::readsCardFiles() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(CardDump, expected);
    QVERIFY(DecodeCardDump(file, content) == expected);
    QVERIFY(std::get<CardDump>(DecodeDump(file, content)) == expected);
}

void tst_DumpFormats::roundTrips_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<AnyDump>("dump");
    TagDump bare = BareTag(80, 4);
    // One optional field present and the others absent: a format must not fill the gaps with
    // zeros.
    bare.dsfid = 0x07; // the AFI and IC reference left out
    CardDump ours = CardWithUnknownBlocks();
    // Key type, ATQA and SAK are all set to values that block 0 does not supply, so they survive
    // only if the file records them itself.
    ours.keyType = Card14443::KeyTypeB;
    ours.atqa = CardDump::Atqa{0x44, 0x00};
    ours.sak = 0x18;
    for (const char *format : {"quorvan", "proxmark", "flipper"}) {
        QTest::addRow("%s: tag with lock status", format) << format << AnyDump(EightBlockTag());
        QTest::addRow("%s: 80 blocks, no AFI, IC reference or locks", format) << format << AnyDump(bare);
        // 32 bytes is the largest block size the Flipper reader accepts, and block 255 holds FF,
        // so the block numbers run through the whole range of a byte.
        QTest::addRow("%s: 256 blocks of 32 bytes", format) << format << AnyDump(BareTag(256, 32));
    }
    // 64 x 4 = 256 bytes with no header. The tag has no identifier, because a raw dump has nowhere
    // to put one.
    QTest::newRow("bin: blocks alone") << "bin" << AnyDump(BlocksOnlyTag(64, 4));
    QTest::newRow("quorvan: card with unknown blocks, key B, its own ATQA and SAK") << "quorvan" << AnyDump(ours);
    QTest::newRow("flipper: card with unknown blocks") << "flipper" << AnyDump(CardWithUnknownBlocks());
    // These take only cards without unknown blocks; refusesWhatAFormatCannotHold checks that they
    // turn the others away.
    for (const char *format : {"proxmark", "eml", "mfd"})
        QTest::addRow("%s: whole card", format) << format << AnyDump(FullCard());
}

void tst_DumpFormats::roundTrips() {
    QFETCH(QString, format);
    QFETCH(AnyDump, dump);
    // Dereferenced unchecked, so each row has to use a name that DumpFormatNamed knows.
    const DumpFormat chosen = *DumpFormatNamed(format);
    // The name "dump" has no extension, so the format passed in decides both the writing and the
    // reading.
    QVERIFY(DecodeDump(QStringLiteral("dump"), EncodeDump(QStringLiteral("dump"), dump, chosen), chosen) == dump);
}

void tst_DumpFormats::writesEachFormatsByteOrder() {
    // Here the format follows from the name's extension. The line breaks around the expected text
    // make sure that the whole line matches, not just part of it.
    const QString flipperTag = QString::fromUtf8(EncodeTagDump(QStringLiteral("t.nfc"), EightBlockTag()));
    QVERIFY2(flipperTag.contains(QStringLiteral("\nUID: E0 04 01 00 12 34 56 78\n")), qPrintable(flipperTag));
    const QJsonObject proxmarkTag =
        QJsonDocument::fromJson(EncodeDump(QStringLiteral("t.json"), EightBlockTag(), DumpFormat::Proxmark)).object();
    // Pins the version that is written, since older ones can be read as well.
    QCOMPARE(proxmarkTag.value(QStringLiteral("FileType")).toString(), QStringLiteral("15693 v4"));
    // Wire order, E0 last, while the Flipper file above has E0 first for the same tag.
    QCOMPARE(proxmarkTag.value(QStringLiteral("Card")).toObject().value(QStringLiteral("uid")).toString(),
             QStringLiteral("78563412000104E0"));

    const QString flipperCard = QString::fromUtf8(EncodeCardDump(QStringLiteral("c.nfc"), FullCard()));
    // ATQA and SAK are not set on this card, so they have to come from block 0. Its 04 00 is
    // turned round to 00 04 here.
    QVERIFY2(flipperCard.contains(QStringLiteral("\nUID: 9C 5B 3E 71\nATQA: 00 04\nSAK: 08\n")),
             qPrintable(flipperCard));
    const QJsonObject proxmarkCard =
        QJsonDocument::fromJson(EncodeDump(QStringLiteral("c.json"), FullCard(), DumpFormat::Proxmark)).object();
    const QJsonObject card = proxmarkCard.value(QStringLiteral("Card")).toObject();
    QCOMPARE(card.value(QStringLiteral("UID")).toString(), QStringLiteral("9C5B3E71"));
    // The same ATQA with its low byte first, as block 0 has it.
    QCOMPARE(card.value(QStringLiteral("ATQA")).toString(), QStringLiteral("0400"));
}

void tst_DumpFormats::fillWritesUnknownBlocksAsTheByte() {
    // Filled returns a card without gaps, which this format needs: a raw image has no way to mark
    // a block as unknown.
    const QByteArray image = EncodeCardDump(QStringLiteral("c.mfd"), CardWithUnknownBlocks().Filled(0xEE));
    QCOMPARE(image.size(), 1024);
    // Block n starts at byte n x 16, so sector 2 is the 64 bytes from 128.
    QCOMPARE(image.mid(8 * 16, 4 * 16), QByteArray(4 * 16, '\xEE'));
    // The whole trailer is filled, including the part that the Flipper file did give.
    QCOMPARE(image.mid(15 * 16, 16), QByteArray(16, '\xEE'));
    // Block 12 lies between two unknown stretches and must keep its own bytes.
    QCOMPARE(image.mid(12 * 16, 16), QByteArray(16, '\x0C'));
}

void tst_DumpFormats::unknownKeyAIsSaidInEachFormat_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("trailer"); // sector 1's, as the file holds it
    // Six unknown bytes take twelve question marks; the access bytes and key B after them stay
    // readable.
    QTest::newRow("ours: ?? for each digit") << "quorvan" << QByteArray("\"????????????FF0780695C1E8A3B72D4\"");
    QTest::newRow("Flipper: ?? for each byte")
        << "flipper" << QByteArray("Block 7: ?? ?? ?? ?? ?? ?? FF 07 80 69 5C 1E 8A 3B 72 D4");
    // The block itself holds zeros. That the key is unknown is said only by leaving KeyA out of
    // the sector's keys, which the test checks separately.
    QTest::newRow("Proxmark3: no KeyA") << "proxmark" << QByteArray("\"7\": \"000000000000FF0780695C1E8A3B72D4\"");
    // The zeros are all the file has, so it cannot tell an unknown key from one that really is
    // zero.
    QTest::newRow("eml: zeros") << "eml" << QByteArray("\n000000000000FF0780695C1E8A3B72D4\n");
}

// A trailer whose key A is unknown, written and read back: each format says so in its own way, and those that cannot
// hold zeros, which count as unknown when read.
void tst_DumpFormats::unknownKeyAIsSaidInEachFormat() {
    QFETCH(QString, format);
    QFETCH(QByteArray, trailer);
    CardDump card = FullCard();
    // Indexed by sector, while blocks is indexed by block: sector 1 has its trailer at 1 x 4 + 3 =
    // 7.
    card.keyAUnknown[1] = true;
    // The key's bytes have to be zero as well, since reading gives zeros in their place and the
    // final comparison includes them.
    std::fill_n(card.blocks[7]->begin(), Card14443::KeySize, 0);
    const DumpFormat chosen = *DumpFormatNamed(format);
    const QByteArray file = EncodeDump(QStringLiteral("dump"), card, chosen);
    QVERIFY2(file.contains(trailer), file.constData());
    if (format == QLatin1String("proxmark")) {
        const QJsonObject keys = QJsonDocument::fromJson(file).object().value(QStringLiteral("SectorKeys")).toObject();
        // Sector 1 must lack the key while sector 2 still has it; otherwise a writer that left out
        // every key would pass.
        QVERIFY(!keys.value(QStringLiteral("1")).toObject().contains(QStringLiteral("KeyA")));
        QCOMPARE(keys.value(QStringLiteral("2")).toObject().value(QStringLiteral("KeyA")).toString(),
                 QStringLiteral("5C1E8A3B72D4"));
    }
    CardDump read = std::get<CardDump>(DecodeDump(QStringLiteral("dump"), file, chosen));
    // An eml file is read with the zeros as an ordinary key. Only this call marks such keys as
    // unknown, and without it the card read would differ from the one written.
    if (format == QLatin1String("eml"))
        read.ForgetZeroKeysA();
    QVERIFY(read == card);
}

void tst_DumpFormats::refusesBadFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // part of it
    // Each row starts from a file that reads correctly and spoils one thing in it, so the message
    // can only come from that change.
    const QByteArray tagNfc = DataFile(QStringLiteral("tag-iso15693-3.nfc"));
    const QByteArray cardNfc = DataFile(QStringLiteral("card-mifare-classic.nfc"));
    const QByteArray tagJson = DataFile(QStringLiteral("tag-proxmark-v4.json"));
    const QByteArray cardJson = DataFile(QStringLiteral("card-proxmark-mfc-v2.json"));
    const QByteArray eml = DataFile(QStringLiteral("card.eml"));

    // Cut just before block 6, which leaves 6 x 4 = 24 of the 32 bytes announced.
    QTest::newRow("nfc: truncated data") << "t.nfc" << tagNfc.left(tagNfc.indexOf("06 06"))
                                         << "\"Data Content\" must hold 32 bytes";
    QTest::newRow("nfc: truncated card") << "c.nfc" << cardNfc.left(cardNfc.indexOf("Block 40"))
                                         << "\"Block 40\" is missing";
    QTest::newRow("nfc: not Flipper's") << "t.nfc" << Replaced(tagNfc, "Flipper NFC device", "Flipper SubGhz")
                                        << "not a Flipper NFC file";
    QTest::newRow("nfc: later version") << "t.nfc" << Replaced(tagNfc, "Version: 4", "Version: 5") << "version 5";
    QTest::newRow("nfc: bad hex") << "t.nfc" << Replaced(tagNfc, "IC Reference: 01", "IC Reference: 0G") << "\"0G\"";
    QTest::newRow("nfc: ?? in the identifier")
        << "t.nfc" << Replaced(tagNfc, "E0 04", "E0 ??") << "\"UID\" has unknown bytes";
    // 21 is hex for 33, one past the limit; the 20 in the message is hex for 32.
    QTest::newRow("nfc: block size past 32")
        << "t.nfc" << Replaced(tagNfc, "Block Size: 04", "Block Size: 21") << "\"Block Size\" must be 01 to 20";
    // Lock status comes complete or not at all. A file without any of it is accepted, as the round
    // trips of bare tags show, but one with a part missing is not.
    QTest::newRow("nfc: one lock bit alone")
        << "t.nfc" << Replaced(tagNfc, "Lock DSFID: false\n", "") << "\"Lock DSFID\" is missing";
    QTest::newRow("nfc: 4K card") << "c.nfc" << Replaced(cardNfc, "type: 1K", "type: 4K") << "a 4K card is not taken";
    QTest::newRow("nfc: other device") << "t.nfc" << Replaced(tagNfc, "ISO15693-3", "NTAG/Ultralight")
                                       << "device type \"NTAG/Ultralight\"";
    // Appended at the end, far from the first AFI line. A repeated key is refused, so neither
    // value silently wins.
    QTest::newRow("nfc: a key twice") << "t.nfc" << tagNfc + "AFI: 01\n"
                                      << "\"AFI\" appears twice";
    QTest::newRow("nfc: no key") << "t.nfc" << Replaced(tagNfc, "DSFID: 00", "DSFID 00") << "line 6 is neither";
    QTest::newRow("json: no format named") << "t.json" << QByteArray(R"({"blocks":[]})") << "neither our dump";
    QTest::newRow("json: truncated") << "t.json" << tagJson.left(200) << "not usable";
    QTest::newRow("json: unknown FileType")
        << "t.json" << Replaced(tagJson, "15693 v4", "mfu") << "\"FileType\" \"mfu\"";
    // Renaming block 5 to 9 keeps the number of entries at 8, so counting them would not find the
    // gap.
    QTest::newRow("json: a block left out")
        << "t.json" << Replaced(tagJson, "\"5\"", "\"9\"") << "\"blocks\" has no block 5";
    QTest::newRow("json: page count disagrees")
        << "t.json" << Replaced(tagJson, "\"pagescount\": \"08\"", "\"pagescount\": \"09\"") << "holds 8 blocks, not 9";
    QTest::newRow("json: short identifier")
        << "t.json" << Replaced(tagJson, "78563412000104E0", "78563412") << "\"Card.uid\" must be";
    // Block 1 keeps two of its 16 bytes; the message names the block by its path in the file.
    QTest::newRow("json: card block short")
        << "c.json" << Replaced(cardJson, "00112233445566778899AABBCCDDEEFF", "0011") << "\"blocks.1\" must be";
    QTest::newRow("json: card without Card")
        << "c.json" << Replaced(cardJson, "\"Card\"", "\"Kard\"") << "\"Card\" must be an object";
    // The file has no end of line after its last line, so cutting at the last one removes a whole
    // block.
    QTest::newRow("eml: a line short") << "c.eml" << eml.left(eml.lastIndexOf('\n'))
                                       << "holds 64 lines, one a block; this one 63";
    QTest::newRow("eml: bad hex") << "c.eml" << Replaced(eml, "0202020202020202", "02020202020202ZZ")
                                  << "line 3 must be 32";
    QTest::newRow("mfd: a byte short") << "c.mfd" << DataFile(QStringLiteral("card.mfd")).chopped(1)
                                       << "1024 bytes, this one 1023";
}

void tst_DumpFormats::refusesBadFiles() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // The decoded dump is thrown away; only whether it was refused, and why, matters here.
    const QString refusal = Refusal([&] { DecodeDump(file, content); });
    QVERIFY2(refusal.contains(message), qPrintable(refusal));
}

void tst_DumpFormats::refusesWhatAFormatCannotHold_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<AnyDump>("dump");
    QTest::addColumn<QString>("message");
    // Neighbouring blocks are joined into ranges, single ones stand alone, and the message says
    // how to get the file written anyway.
    const QString unknown = QStringLiteral("blocks 8-11, 15 are unknown; give --fill 00");
    for (const char *format : {"mfd", "eml", "proxmark"})
        QTest::addRow("%s: unknown blocks", format) << format << AnyDump(CardWithUnknownBlocks()) << unknown;
    // Flipper files can mark blocks as unknown, but they need the card's ATQA and SAK. With block
    // 0 gone and neither set on the card, there is nowhere to take them from.
    CardDump noMakerBlock = FullCard();
    noMakerBlock.blocks[0].reset();
    QTest::newRow("flipper: no ATQA or SAK") << "flipper" << AnyDump(noMakerBlock) << "needs the card's ATQA and SAK";
    for (const char *format : {"quorvan", "proxmark", "flipper"})
        QTest::addRow("%s: tag without identifier", format)
            << format << AnyDump(BlocksOnlyTag(4, 4)) << "identifier is not known";
    QTest::newRow("eml: a tag") << "eml" << AnyDump(EightBlockTag()) << "holds a sector card, not a tag";
    // A raw file records no block size, so a tag with any other size could not be read back as it
    // was.
    QTest::newRow("bin: 8-byte blocks") << "bin" << AnyDump(BareTag(4, 8)) << "blocks of 4 bytes; this tag's have 8";
}

void tst_DumpFormats::refusesWhatAFormatCannotHold() {
    QFETCH(QString, format);
    QFETCH(AnyDump, dump);
    QFETCH(QString, message);
    const QString refusal = Refusal([&] { EncodeDump(QStringLiteral("out"), dump, DumpFormatNamed(format)); });
    QVERIFY2(refusal.contains(message), qPrintable(refusal));
}

void tst_DumpFormats::neverTakesTheStationLog_data() {
    QTest::addColumn<QString>("format"); // empty: by the name
    // A null string is empty, which the test turns into "no format given", leaving the choice to
    // the file name.
    QTest::newRow("by the name") << QString();
    // Takes the names from the program, so a format added later is tested without a new row.
    for (const QString &format : DumpFormatNames())
        QTest::newRow(qPrintable(format)) << format;
}

// A programming log lies beside the dumps; some formats would take its bytes (raw blocks take any multiple of 4).
void tst_DumpFormats::neverTakesTheStationLog() {
    QFETCH(QString, format);
    const std::optional<DumpFormat> chosen = format.isEmpty() ? std::nullopt : DumpFormatNamed(format);
    // One line is 46 bytes, which is no multiple of 4. Twice that is 92, or 23 blocks of 4, so the
    // raw format would accept the bytes if the name did not prevent it.
    const QByteArray log = QByteArray("time,identifier,serial,result,verified,reason\n").repeated(2);
    QCOMPARE(log.size() % 4, 0);
    // The extension has to be recognised in capitals too.
    for (const QString &name : {QStringLiteral("station.csv"), QStringLiteral("STATION.CSV")}) {
        // Reading, writing a tag and writing a card are all tried. An explicitly given format must
        // not get round the rule either.
        for (const QString &refusal : {Refusal([&] { DecodeDump(name, log, chosen); }),
                                       Refusal([&] { EncodeDump(name, BlocksOnlyTag(23, 4), chosen); }),
                                       Refusal([&] { EncodeDump(name, FullCard(), chosen); })})
            QVERIFY2(refusal.contains(QStringLiteral("a .csv file is a programming run's log, never a dump")),
                     qPrintable(refusal));
    }
    // The check can also be asked directly, without content. It needs a definite format, so the
    // row without one uses Quorvan.
    QVERIFY(NameRefuses(QStringLiteral("station.csv"), chosen.value_or(DumpFormat::Quorvan), false));
}

// docs/cli.md's table of formats names each format and extension the program takes, and no other.
void tst_DumpFormats::manualListsEveryFormat() {
    QFile doc(QStringLiteral(QUORVAN_CLI_DOC));
    QVERIFY(doc.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("### Other tools' formats"));
    // If the heading is renamed, the test stops here and does not go on to search from position
    // -1.
    QVERIFY(section >= 0);
    QSet<QString> names;
    QSet<QString> extensions;
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (const QString &line : text.mid(section).split(u'\n')) {
        const QStringList cells = line.split(u'|');
        // A row such as "| a | b | c |" splits into five cells, the first and last empty, so
        // cells[1] is the first column. At least four cells are needed before cells[3] may be
        // read. The header and the line of dashes are skipped.
        if (!line.startsWith(u'|') || cells.size() < 4 || cells[1].trimmed() == QStringLiteral("Format") ||
            cells[1].startsWith(QStringLiteral("---")))
            continue;
        // The second column gives the format names, as they are passed to the program.
        for (const auto &match : quoted.globalMatch(cells[2]))
            names << match.captured(1);
        // The third column may quote other things as well; only what starts with a dot counts as
        // an extension.
        for (const auto &match : quoted.globalMatch(cells[3]))
            if (match.captured(1).startsWith(u'.'))
                extensions << match.captured(1);
    }
    const QStringList formats = DumpFormatNames();
    // Compared as sets, so order and repetition do not matter, but a name missing on either side
    // fails.
    QCOMPARE(names, QSet<QString>(formats.begin(), formats.end()));
    const QStringList picked = DumpExtensions();
    QCOMPARE(extensions, QSet<QString>(picked.begin(), picked.end()));
}

QTEST_GUILESS_MAIN(tst_DumpFormats)
#include "tst_DumpFormats.moc"
