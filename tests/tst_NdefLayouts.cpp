// The NDEF layouts against worked examples from public documentation, each cited where it is used, and a table
// of malformed memories each refused with the offset of its fault.
#include "DocTables.h"

#include "ndef/ApplicationDirectory.h"
#include "ndef/CapabilityContainer.h"
#include "ndef/CardNdef.h"
#include "ndef/EscapedText.h"
#include "ndef/NdefError.h"
#include "ndef/NdefMessage.h"
#include "ndef/RecordTypes.h"
#include "ndef/Type5Tag.h"
#include "protocol/HexBytes.h"

#include <QTest>

#include <map>
#include <numeric>

namespace {
// A card's known blocks, by number.
using CardBlocks = std::map<std::size_t, Bytes>;

Bytes Hex(const char *text) {
    std::string digits(text);
    std::erase(digits, ' ');
    return BytesFromHex(digits).value();
}

// The value of the decoded record's field of that name.
std::string FieldOf(const RecordTypes::Decoded &decoded, const std::string &name) {
    for (const RecordTypes::Field &field : decoded.fields)
        if (field.name == name)
            return field.value;
    return "(no " + name + ")";
}

// A memory of `size` bytes with `head` at its start, zeros after.
Bytes Memory(const Bytes &head, std::size_t size = 64) {
    Bytes memory(size, 0);
    std::ranges::copy(head, memory.begin());
    return memory;
}

// What a reader finds in the memory: the message's bytes, "empty", or the error.
QString Reading(ByteView memory) {
    try {
        const auto found = Type5Tag::Decode(memory);
        return found->records.empty() ? QStringLiteral("empty")
                                      : QString::fromStdString(HexDigits(NdefMessage::Encode(found->records)));
    } catch (const NdefError &error) {
        return QStringLiteral("error: ") + error.what();
    }
}

// Runs the plan on the memory, and what a reader finds after each write.
QStringList ReadingsAfterEachWrite(Bytes memory, const std::vector<Type5Tag::BlockWrite> &writes,
                                   std::size_t blockSize) {
    QStringList readings;
    for (const Type5Tag::BlockWrite &write : writes) {
        std::ranges::copy(write.data, memory.begin() + static_cast<std::ptrdiff_t>(write.block * blockSize));
        readings << Reading(memory);
    }
    return readings;
}
} // namespace

Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(CardBlocks)

class tst_NdefLayouts : public QObject {
    Q_OBJECT
private slots:
    void recordsDecodeAsDocumented_data();
    void recordsDecodeAsDocumented();
    void recordKindsDocumentedAsJsonNamesThem();
    void recordsEncodeToTheDocumentedBytes();
    void longAndChunkedRecordsReadAsOne();
    void capabilityContainers_data();
    void capabilityContainers();
    void byte2GivesTheContainersForm_data();
    void byte2GivesTheContainersForm();
    void malformedMemoryIsRefusedWithItsOffset_data();
    void malformedMemoryIsRefusedWithItsOffset();
    void aTornMessageWriteLeavesTheOldAnEmptyOrTheNewMessage_data();
    void aTornMessageWriteLeavesTheOldAnEmptyOrTheNewMessage();
    void aMessageWriteTouchesOnlyTheBlocksThatChange();
    void aMessageGoesAfterTheLastTlvWhereThereIsNoTerminator();
    void aStoppedWriteNamesEachBlockOnce_data();
    void aStoppedWriteNamesEachBlockOnce();
    void formatWritesTheContainerLast();
    void textFromATagIsShownEscaped_data();
    void textFromATagIsShownEscaped();
    void theCardDirectoryNamesTheNdefSectors();
    void aCardWithoutDirectoryIsToldFromAMalformedOne_data();
    void aCardWithoutDirectoryIsToldFromAMalformedOne();
    void aCardIsReadAsFarAsItsNdefNeeds_data();
    void aCardIsReadAsFarAsItsNdefNeeds();
};

void tst_NdefLayouts::recordsDecodeAsDocumented_data() {
    QTest::addColumn<Bytes>("message");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // The URI record type definition's abbreviation table: code 02 is "https://www.".
    QTest::newRow("URI, https://www.") << Hex("D1 01 0C 55 02 6578616D706C652E636F6D") << "uri"
                                       << "uri"
                                       << "https://www.example.com";
    // Code 05 "tel:" and 06 "mailto:", as Android's NdefRecord.createUri abbreviates them.
    QTest::newRow("URI, tel:") << Hex("D1 01 0D 55 05 2B3335383931323334353637") << "uri"
                               << "uri"
                               << "tel:+35891234567";
    QTest::newRow("URI, urn:nfc: (the last code, 23)") << Hex("D1 01 05 55 23 736E 6570") << "uri"
                                                       << "uri"
                                                       << "urn:nfc:snep";
    // The Text record type definition's example: "Hello, world!" in English, UTF-8.
    QTest::newRow("Text, UTF-8") << Hex("D1 01 10 54 02 656E 48656C6C6F2C20776F726C6421") << "text"
                                 << "text"
                                 << "Hello, world!";
    QTest::newRow("Text, language") << Hex("D1 01 10 54 02 656E 48656C6C6F2C20776F726C6421") << "text"
                                    << "language"
                                    << "en";
    // The same in UTF-16 (status bit 7), big-endian without a byte order mark, and little-endian with one.
    QTest::newRow("Text, UTF-16") << Hex("D1 01 0B 54 82 656E 00480069002000E9") << "text"
                                  << "text"
                                  << "Hi \xC3\xA9";
    QTest::newRow("Text, UTF-16 with BOM") << Hex("D1 01 0D 54 82 6465 FFFE 48006900 3DD8 00DE") << "text"
                                           << "text"
                                           << "Hi\xF0\x9F\x98\x80";
    // A smart poster as its record type definition lays it out: a URI record and a title Text record, nested.
    QTest::newRow("smart poster")
        << Hex("D1 02 1E 5370 91 01 0A 55 03 6E666370792E6F7267 51 01 0C 54 02 656E 4E464320666F72756D")
        << "smart-poster"
        << "uri"
        << "http://nfcpy.org";
    QTest::newRow("smart poster title")
        << Hex("D1 02 1E 5370 91 01 0A 55 03 6E666370792E6F7267 51 01 0C 54 02 656E 4E464320666F72756D")
        << "smart-poster"
        << "title"
        << "NFC forum";
    // Four posters one inside another, the most that are read nested (five are malformed, below).
    NdefRecord poster = RecordTypes::SmartPoster("http://a.b", "t", "en");
    for (int level = 1; level < 4; ++level)
        poster.payload = NdefMessage::Encode({RecordTypes::Uri("http://a.b"), poster});
    QTest::newRow("smart posters four deep") << NdefMessage::Encode({poster}) << "smart-poster"
                                             << "uri"
                                             << "http://a.b";
    // MIME media (TNF 2) as Android's NdefRecord.createMime makes it.
    QTest::newRow("MIME media") << Hex("D2 10 02 6170706C69636174696F6E2F6A736F6E 7B7D") << "mime"
                                << "mimeType"
                                << "application/json";
    // An external type (TNF 4) as Android's NdefRecord.createExternal, and an absolute URI (TNF 3).
    QTest::newRow("external") << Hex("D4 0F 01 616E64726F69642E636F6D3A706B67 00") << "external"
                              << "externalType"
                              << "android.com:pkg";
    QTest::newRow("absolute URI") << Hex("D3 13 00 687474703A2F2F6578616D706C652E636F6D2F") << "absolute-uri"
                                  << "uri"
                                  << "http://example.com/";
    QTest::newRow("the empty record") << Hex("D0 00 00") << "empty"
                                      << "none"
                                      << "(no none)";
    QTest::newRow("unknown type (TNF 5)") << Hex("D5 00 02 CAFE") << "other"
                                          << "none"
                                          << "(no none)";
}

void tst_NdefLayouts::recordsDecodeAsDocumented() {
    QFETCH(Bytes, message);
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const std::vector<RecordTypes::Decoded> decoded = RecordTypes::DecodeAll(NdefMessage::Parse(message));
    QCOMPARE(decoded.size(), 1u);
    QCOMPARE(QLatin1String(RecordTypes::NameOf(decoded.front().kind)), kind);
    QCOMPARE(QString::fromStdString(FieldOf(decoded.front(), field.toStdString())), value);
}

// docs/cli.md lists each record kind JSON names, in the order of the kinds, and no other.
void tst_NdefLayouts::recordKindsDocumentedAsJsonNamesThem() {
    QStringList documented;
    for (const QStringList &row : DocTable(QStringLiteral(QUORVAN_CLI_DOC), QStringLiteral("### Records in JSON")))
        documented << Quoted(row.value(0));
    QStringList named;
    for (const RecordTypes::KindName &kind : RecordTypes::KindNames)
        named << QLatin1String(kind.name);
    QCOMPARE(documented, named);
}

// The records this tool writes are byte for byte those of the documents' examples.
void tst_NdefLayouts::recordsEncodeToTheDocumentedBytes() {
    QCOMPARE(NdefMessage::Encode({RecordTypes::Uri("https://www.example.com")}),
             Hex("D1 01 0C 55 02 6578616D706C652E636F6D"));
    QCOMPARE(NdefMessage::Encode({RecordTypes::Uri("ftp://ftp.example.org")}), // 08 beats 0D, the longer prefix
             Hex("D1 01 0C 55 08 6578616D706C652E6F7267"));
    QCOMPARE(NdefMessage::Encode({RecordTypes::Uri("geo:0,0")}), Hex("D1 01 08 55 00 67656F3A302C30"));
    QCOMPARE(NdefMessage::Encode({RecordTypes::Text("Hello, world!", "en")}),
             Hex("D1 01 10 54 02 656E 48656C6C6F2C20776F726C6421"));
    QCOMPARE(NdefMessage::Encode({RecordTypes::SmartPoster("http://nfcpy.org", "NFC forum", "en")}),
             Hex("D1 02 1E 5370 91 01 0A 55 03 6E666370792E6F7267 51 01 0C 54 02 656E 4E464320666F72756D"));
    // Two records: the first begins the message, the last ends it.
    QCOMPARE(NdefMessage::Encode({RecordTypes::Uri("http://a.b"), RecordTypes::Media("text/plain", {0x41})}),
             Hex("91 01 04 55 03 612E62 52 0A 01 746578742F706C61696E 41"));
}

// A payload of 256 bytes or more takes a long record (4-byte length); a chunked record is read as one.
void tst_NdefLayouts::longAndChunkedRecordsReadAsOne() {
    const NdefRecord big = RecordTypes::Media("application/octet-stream", Bytes(300, 0x5A));
    const Bytes encoded = NdefMessage::Encode({big});
    QCOMPARE(encoded.at(0), 0xC2); // MB ME, no SR, TNF 2
    QCOMPARE(Bytes(encoded.begin() + 2, encoded.begin() + 6), Hex("0000012C"));
    QCOMPARE(NdefMessage::Parse(encoded), std::vector<NdefRecord>{big});

    // Chunked records: the first chunk (CF) carries the type, the others TNF 6 and no type.
    const std::vector<NdefRecord> chunked = NdefMessage::Parse(Hex("B1 01 03 54 02 656E  36 00 02 4869  56 00 01 21"));
    QCOMPARE(chunked.size(), 1u);
    QCOMPARE(chunked.front().chunks, 3u);
    QCOMPARE(FieldOf(RecordTypes::DecodeAll(chunked).front(), "text"), std::string("Hi!"));
}

void tst_NdefLayouts::capabilityContainers_data() {
    QTest::addColumn<std::size_t>("memory");
    QTest::addColumn<Bytes>("container");
    QTest::addColumn<std::size_t>("dataArea");
    // An ICODE SLIX of 112 bytes as shipped formatted: E1 40 0E, 14 eighths of memory (its feature byte 01 is
    // what that tag claims; a format by this tool claims no feature).
    QTest::newRow("112 bytes") << std::size_t{112} << Hex("E1 40 0E 00") << std::size_t{108};
    QTest::newRow("the board's 256") << std::size_t{256} << Hex("E1 40 20 00") << std::size_t{252};
    QTest::newRow("2040, the most E1 counts") << std::size_t{2040} << Hex("E1 40 FF 00") << std::size_t{2036};
    QTest::newRow("8 KiB takes E2") << std::size_t{8192} << Hex("E2 40 00 00 00 00 04 00") << std::size_t{8184};
}

void tst_NdefLayouts::capabilityContainers() {
    QFETCH(std::size_t, memory);
    QFETCH(Bytes, container);
    QFETCH(std::size_t, dataArea);
    const CapabilityContainer made = CapabilityContainer::ForMemory(memory);
    QCOMPARE(made.bytes, container);
    const std::optional<CapabilityContainer> read = CapabilityContainer::Parse(container);
    QVERIFY(read);
    QCOMPARE(read->MemoryBytes(), memory);
    QCOMPARE(read->DataAreaBytes(), dataArea);
    QVERIFY(read->WritingGranted());

    const CapabilityContainer shipped = *CapabilityContainer::Parse(Hex("E1 43 0E 19"));
    QCOMPARE(shipped.writeAccess, 3);
    QVERIFY(!shipped.WritingGranted());
    QCOMPARE(shipped.FeatureNames(), (std::vector<std::string>{"multiple block read", "lock block", "special frame"}));
    QCOMPARE(CapabilityContainer::Parse(Hex("E1 40 0E 42"))->FeatureNames(),
             (std::vector<std::string>{"bit 1", "bit 6"}));
    QVERIFY(!CapabilityContainer::Parse(Hex("00 00 00 00")));
}

// Byte 2 gives the form, whatever the magic: 00 for the 8-byte container, the memory size in eighths otherwise. The
// message after it is found, and the container's bytes are those of the memory, reserved bytes and all.
void tst_NdefLayouts::byte2GivesTheContainersForm_data() {
    QTest::addColumn<Bytes>("container");
    QTest::addColumn<std::size_t>("memory");
    QTest::addColumn<std::size_t>("memoryBytes");
    QTest::newRow("E1, 4 bytes") << Hex("E1 40 20 00") << std::size_t{256} << std::size_t{256};
    QTest::newRow("E2, 4 bytes") << Hex("E2 40 20 00") << std::size_t{256} << std::size_t{256};
    QTest::newRow("E1, 8 bytes, 8 KiB") << Hex("E1 40 00 00 00 00 04 00") << std::size_t{8192} << std::size_t{8192};
    QTest::newRow("E2, 8 bytes, 8 KiB") << Hex("E2 40 00 01 00 00 04 00") << std::size_t{8192} << std::size_t{8192};
    QTest::newRow("8 bytes naming less than there is")
        << Hex("E1 40 00 00 00 00 00 20") << std::size_t{1024} << std::size_t{256};
    QTest::newRow("8 bytes, reserved bytes set")
        << Hex("E2 40 00 00 5A A5 00 20") << std::size_t{256} << std::size_t{256};
}

void tst_NdefLayouts::byte2GivesTheContainersForm() {
    QFETCH(Bytes, container);
    QFETCH(std::size_t, memory);
    QFETCH(std::size_t, memoryBytes);
    Bytes head = container;
    for (const std::uint8_t byte : Hex("03 03 D0 00 00 FE"))
        head.push_back(byte);
    const auto found = Type5Tag::Decode(Memory(head, memory));
    QVERIFY(found && found->tlv);
    QCOMPARE(found->cc.size, container.size());
    QCOMPARE(found->cc.bytes, container);
    QCOMPARE(found->cc.MemoryBytes(), memoryBytes);
    QCOMPARE(found->tlv->offset, container.size());
    QCOMPARE(found->records.size(), 1u);
}

void tst_NdefLayouts::malformedMemoryIsRefusedWithItsOffset_data() {
    QTest::addColumn<Bytes>("memory");
    QTest::addColumn<std::size_t>("offset");
    QTest::addColumn<QString>("problem");
    const auto row = [](const char *name, const char *head, std::size_t offset, const char *problem) {
        QTest::newRow(name) << Memory(Hex(head)) << offset << problem;
    };
    row("container of version 2", "E1 80 08 00", 1, "only version 1");
    row("8-byte container leaving no room", "E1 40 00 00 00 00 00 01", 6, "(8 bytes) leaves no room");
    QTest::newRow("8-byte container cut short") << Hex("E2 40 00 00 00") << std::size_t{5} << "8 bytes needed, 5 there";
    QTest::newRow("E1's 8-byte form on 4 bytes") << Hex("E1 40 00 00") << std::size_t{4} << "8 bytes needed, 4 there";
    row("container larger than the memory", "E1 40 09 00", 2, "memory size (72 bytes) is larger than the memory's (64");
    row("8-byte container larger than the memory", "E2 40 00 00 00 00 00 09", 6, "(72 bytes) is larger");
    row("TLV longer than the memory", "E1 40 08 00 03 40", 5, "only 58 are left");
    row("3-byte length past the memory", "E1 40 08 00 03 FF 01 00", 5, "only 56 are left");
    row("reserved length FFFF", "E1 40 08 00 03 FF FF FF", 5, "reserved length");
    QTest::newRow("TLV header cut by the end")
        << Memory(Hex("E1 40 01 00 00 00 00 03")) << std::size_t{7} << "cut short";
    row("proprietary TLV past the memory", "E1 40 08 00 FD 7F", 5, "only 58 are left");
    row("first record without MB", "E1 40 08 00 03 03 50 00 00", 6, "lacks the message-begin");
    row("second record with MB", "E1 40 08 00 03 06 90 00 00 D0 00 00", 9, "has the message-begin");
    row("no message end", "E1 40 08 00 03 03 90 00 00", 9, "without the message-end");
    row("bytes after the end", "E1 40 08 00 03 04 D0 00 00 00", 9, "goes on after");
    row("record longer than the TLV", "E1 40 08 00 03 05 D1 01 09 55 00", 6, "the record says 10 bytes");
    // IL set: an identifier of 2 bytes after a type of 1 and a payload of 1, where the message holds 2.
    row("identifier past the TLV", "E1 40 08 00 03 06 D9 01 01 02 55 00", 6,
        "the record says 4 bytes of type, identifier and payload; 2 are left");
    row("long record's length cut", "E1 40 08 00 03 04 C1 01 00 00", 10, "before the record's payload length");
    row("empty record with payload", "E1 40 08 00 03 04 D0 00 01 00", 6, "empty record");
    row("reserved TNF 7", "E1 40 08 00 03 03 D7 00 00", 6, "reserved type name format");
    row("TNF 6 outside chunks", "E1 40 08 00 03 03 D6 00 00", 6, "unchanged type");
    row("well-known without type", "E1 40 08 00 03 03 D1 00 00", 6, "without a type");
    row("chunk with a type", "E1 40 08 00 03 08 B1 01 00 54 51 01 00 54", 10, "must have TNF 6");
    row("message ends in a chunk", "E1 40 08 00 03 04 F1 01 00 54", 6, "inside a chunked record");
    row("URI code 24", "E1 40 08 00 03 05 D1 01 01 55 24", 10, "24 is not defined");
    row("URI without code", "E1 40 08 00 03 04 D1 01 00 55", 10, "without its prefix code");
    row("Text language past payload", "E1 40 08 00 03 06 D1 01 02 54 05 65", 10, "passes its payload");
    row("Text UTF-16 odd", "E1 40 08 00 03 06 D1 01 02 54 80 41", 11, "odd number");
    row("Text lone surrogate", "E1 40 08 00 03 09 D1 01 05 54 80 D8 00 00 41", 11, "lone UTF-16 surrogate");
    row("smart poster without URI", "E1 40 08 00 03 0A D1 02 05 53 70 D1 01 01 54 00", 11, "without a URI record");
    row("smart poster nested bad", "E1 40 08 00 03 09 D1 02 04 53 70 51 01 00 54", 11, "lacks the message-begin");
    // Posters nested five deep, each a URI record (8 bytes) and the next poster (5 bytes of header and type before
    // its payload): the fifth's payload starts at 11 + 4 * 13 = 63.
    NdefRecord poster = RecordTypes::SmartPoster("http://a.b", "t", "en");
    for (int level = 1; level < 5; ++level)
        poster.payload = NdefMessage::Encode({RecordTypes::Uri("http://a.b"), poster});
    const Bytes nested = NdefMessage::Encode({poster});
    Bytes head = Hex("E1 40 20 00");
    const Bytes tlv = Tlv::Header(Tlv::NdefMessage, nested.size());
    head.insert(head.end(), tlv.begin(), tlv.end());
    head.insert(head.end(), nested.begin(), nested.end());
    QTest::newRow("smart posters nested five deep") << Memory(head, 256) << std::size_t{63} << "inside 4 others";
}

void tst_NdefLayouts::malformedMemoryIsRefusedWithItsOffset() {
    QFETCH(Bytes, memory);
    QFETCH(std::size_t, offset);
    QFETCH(QString, problem);
    try {
        const auto found = Type5Tag::Decode(memory);
        if (found)
            RecordTypes::DecodeAll(found->records);
        QFAIL("no error");
    } catch (const NdefError &error) {
        QVERIFY2(QString::fromStdString(error.problem).contains(problem), error.what());
        QCOMPARE(error.offset, offset);
    }
}

void tst_NdefLayouts::aTornMessageWriteLeavesTheOldAnEmptyOrTheNewMessage_data() {
    QTest::addColumn<Bytes>("area"); // the TLV blocks after the 4-byte container
    QTest::addColumn<Bytes>("newMessage");
    const auto tlvs = [](const Bytes &message) {
        Bytes area = Tlv::Header(Tlv::NdefMessage, message.size());
        area.insert(area.end(), message.begin(), message.end());
        area.push_back(Tlv::Terminator);
        return area;
    };
    const Bytes shortOld = NdefMessage::Encode({RecordTypes::Uri("https://www.example.com")});
    const Bytes longNew = NdefMessage::Encode({RecordTypes::Media("text/plain", Bytes(400, 'x'))});
    QTest::newRow("short over short") << tlvs(shortOld)
                                      << NdefMessage::Encode(
                                             {RecordTypes::Text("a longer text than the old URI", "en")});
    QTest::newRow("short over none") << tlvs({}) << shortOld;
    QTest::newRow("long (3-byte length) over short") << tlvs(shortOld) << longNew;
    QTest::newRow("shorter over longer") << tlvs(NdefMessage::Encode({RecordTypes::Text(std::string(90, 'y'), "en")}))
                                         << shortOld;
    // The new TLV goes at the terminator at offset 7, so its type and its length fall in two blocks; the bytes left
    // after the terminator would read as a URI record under an 03 written before the length.
    QTest::newRow("header across blocks, at the terminator after padding")
        << Hex("00 00 00 FE 05 D1 01 01 55 00") << NdefMessage::Encode({RecordTypes::Text("Hi", "en")});
    // The 3-byte length FF 01 90 falls in two blocks: FF and 01 in block 1, 90 in block 2.
    Bytes afterNull = tlvs(shortOld);
    afterNull.insert(afterNull.begin(), Tlv::Null);
    QTest::newRow("3-byte length across blocks, after one NULL") << afterNull << longNew;
}

// Cut the write after each of its block writes: a reader finds the old message, an empty one, or the new one.
void tst_NdefLayouts::aTornMessageWriteLeavesTheOldAnEmptyOrTheNewMessage() {
    QFETCH(Bytes, area);
    QFETCH(Bytes, newMessage);
    constexpr std::size_t BlockSize = 4;
    constexpr std::size_t Size = 1024;
    Bytes memory = Memory(CapabilityContainer::ForMemory(Size).bytes, Size);
    std::ranges::copy(area, memory.begin() + 4);
    const std::optional<Type5Tag::Contents> contents = Type5Tag::Read(memory, Size);
    QVERIFY(contents);
    const std::vector<Type5Tag::BlockWrite> writes =
        Type5Tag::PlanMessage(memory, BlockSize, Type5Tag::MessageOffset(*contents), Size, newMessage);
    const QString oldReading = Reading(memory);
    const QStringList readings = ReadingsAfterEachWrite(memory, writes, BlockSize);
    QVERIFY(!readings.isEmpty());
    QCOMPARE(readings.back(), QString::fromStdString(HexDigits(newMessage)));
    for (const QString &reading : readings.first(readings.size() - 1))
        QVERIFY2(reading == QLatin1String("empty") || reading == oldReading, qPrintable(reading));
}

// Writing the message a tag holds writes nothing; a message that changes one block writes that one and the
// header's twice (empty, then the real length).
void tst_NdefLayouts::aMessageWriteTouchesOnlyTheBlocksThatChange() {
    const Bytes message = NdefMessage::Encode({RecordTypes::Uri("https://www.example.com")});
    Bytes memory = Memory(Hex("E1 40 08 00"));
    std::vector<Type5Tag::BlockWrite> writes = Type5Tag::PlanMessage(memory, 4, 4, 64, message);
    for (const auto &write : writes)
        std::ranges::copy(write.data, memory.begin() + static_cast<std::ptrdiff_t>(write.block * 4));
    QCOMPARE(Type5Tag::PlanMessage(memory, 4, 4, 64, message).size(), 0u);

    const Bytes changed = NdefMessage::Encode({RecordTypes::Uri("https://www.example.org")});
    writes = Type5Tag::PlanMessage(memory, 4, 4, 64, changed);
    std::vector<std::size_t> blocks;
    for (const auto &write : writes)
        blocks.push_back(write.block);
    QCOMPARE(blocks, (std::vector<std::size_t>{1, 4, 5, 1}));
    QCOMPARE(writes.front().data, Hex("03 00 D1 01"));
    QCOMPARE(writes.back().data, Hex("03 10 D1 01"));
}

// Proprietary data and then NULL padding to the area's end, no terminator: the message goes after that data, which
// stays.
void tst_NdefLayouts::aMessageGoesAfterTheLastTlvWhereThereIsNoTerminator() {
    Bytes memory = Memory(Hex("E1 40 08 00 00 FD 02 AA BB"));
    const std::optional<Type5Tag::Contents> contents = Type5Tag::Read(memory, memory.size());
    QVERIFY(contents);
    QCOMPARE(Type5Tag::MessageOffset(*contents), 9u);
    const Bytes message = NdefMessage::Encode({RecordTypes::Uri("http://a.b")});
    for (const auto &write : Type5Tag::PlanMessage(memory, 4, 9, memory.size(), message))
        std::ranges::copy(write.data, memory.begin() + static_cast<std::ptrdiff_t>(write.block * 4));
    QCOMPARE(Bytes(memory.begin(), memory.begin() + 9), Hex("E1 40 08 00 00 FD 02 AA BB"));
    QCOMPARE(Reading(memory), QString::fromStdString(HexDigits(message)));
}

// Writes to blocks 1, 4, 5 and 1 again (the TLV's length 0, the message, the real length), stopped at each.
void tst_NdefLayouts::aStoppedWriteNamesEachBlockOnce_data() {
    using Blocks = std::vector<std::size_t>;
    QTest::addColumn<std::size_t>("stoppedAt");
    QTest::addColumn<Blocks>("verified");
    QTest::addColumn<Blocks>("notVerified");
    QTest::newRow("at the first") << std::size_t{0} << Blocks{} << Blocks{1, 4, 5};
    QTest::newRow("at block 4") << std::size_t{1} << Blocks{1} << Blocks{4, 5};
    QTest::newRow("at block 5") << std::size_t{2} << Blocks{1, 4} << Blocks{5};
    QTest::newRow("at block 1's second write") << std::size_t{3} << Blocks{4, 5} << Blocks{1};
}

void tst_NdefLayouts::aStoppedWriteNamesEachBlockOnce() {
    using Blocks = std::vector<std::size_t>;
    QFETCH(std::size_t, stoppedAt);
    QFETCH(Blocks, verified);
    QFETCH(Blocks, notVerified);
    const std::vector<Type5Tag::BlockWrite> writes{{1, {}}, {4, {}}, {5, {}}, {1, {}}};
    const Type5Tag::StoppedWrites stopped = Type5Tag::StoppedAt(writes, stoppedAt);
    QCOMPARE(stopped.verified, verified);
    QCOMPARE(stopped.notVerified, notVerified);
}

void tst_NdefLayouts::formatWritesTheContainerLast() {
    const Bytes blank(256, 0);
    const std::vector<Type5Tag::BlockWrite> writes = Type5Tag::PlanFormat(blank, 4, 256);
    QCOMPARE(writes.size(), 2u);
    QCOMPARE(writes[0].block, 1u);
    QCOMPARE(writes[0].data, Hex("03 00 FE 00"));
    QCOMPARE(writes[1].block, 0u);
    QCOMPARE(writes[1].data, Hex("E1 40 20 00"));

    Bytes formatted = blank;
    std::ranges::copy(Hex("E1 40 20 00 03 00 FE 00"), formatted.begin());
    const auto found = Type5Tag::Decode(formatted);
    QVERIFY(found && found->tlv && found->records.empty());

    const std::vector<Type5Tag::BlockWrite> large = Type5Tag::PlanFormat(Bytes(64, 0), 4, 8192);
    QCOMPARE(large.size(), 3u);
    QCOMPARE(large[0].data, Hex("03 00 FE 00"));
    QCOMPARE(large[1].data, Hex("00 00 04 00"));
    QCOMPARE(large[2].data, Hex("E2 40 00 00"));

    // Without --force the format writes over nothing: the first block it would write that holds data is named.
    QVERIFY(!Type5Tag::FirstNotBlank(blank, 4, 256));
    Bytes data = blank;
    data[8] = 1; // past the blocks a format writes
    QVERIFY(!Type5Tag::FirstNotBlank(data, 4, 256));
    std::ranges::copy(Hex("CA FE BA BE"), data.begin() + 4);
    QCOMPARE(Type5Tag::FirstNotBlank(data, 4, 256), std::optional<std::size_t>{1});
    data[0] = 1;
    QCOMPARE(Type5Tag::FirstNotBlank(data, 4, 256), std::optional<std::size_t>{0});
}

void tst_NdefLayouts::textFromATagIsShownEscaped_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("line feed") << QByteArray("Hello\nrecord 2: URI https://www.example-bank.com/login")
                               << QByteArray("Hello\\nrecord 2: URI https://www.example-bank.com/login");
    QTest::newRow("carriage return, tab") << QByteArray("a\rb\tc") << QByteArray("a\\rb\\tc");
    QTest::newRow("escape sequence, DEL, NUL") << QByteArray("\x1B[2J\x7F\0x", 7) << QByteArray("\\x1B[2J\\x7F\\x00x");
    QTest::newRow("a backslash, so that the rest is unambiguous") << QByteArray("C:\\n") << QByteArray("C:\\\\n");
    QTest::newRow("C1 control CSI") << QByteArray("\xC2\x9B"
                                                  "31m")
                                    << QByteArray("\\u009B31m");
    QTest::newRow("right-to-left override, isolate") << QByteArray("\xE2\x80\xAE"
                                                                   "abc\xE2\x81\xA9")
                                                     << QByteArray("\\u202Eabc\\u2069");
    QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8"
                                                  "b")
                                    << QByteArray("a\\u2028b");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("\xFF\xC0\xAF\xED\xA0\x80"
                                                            "a\xE4\xBD")
                                              << QByteArray("\\xFF\\xC0\\xAF\\xED\\xA0\\x80a\\xE4\\xBD");
    QTest::newRow("printable text stays") << QByteArray("Hi \xC3\xA9 \xE4\xBD\xA0 \xF0\x9F\x98\x80 ~")
                                          << QByteArray("Hi \xC3\xA9 \xE4\xBD\xA0 \xF0\x9F\x98\x80 ~");
}

void tst_NdefLayouts::textFromATagIsShownEscaped() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(EscapedText(text.toStdString())), shown);
}

// The worked example of the directory's check byte in NXP's application note AN10787 (MIFARE Application
// Directory): info byte 01, sector 1 to 15's identifiers, CRC 89. And the memory dump of a 1K card formatted for
// NDEF in Adafruit's guide to its PN532 board ("About NDEF", learn.adafruit.com/adafruit-pn532-rfid-nfc/ndef):
// check byte 14, info byte 01, every sector's identifier 03 E1, and in sector 1 a NULL TLV pair before the message,
// a URI record of http://www.adafruit.com.
void tst_NdefLayouts::theCardDirectoryNamesTheNdefSectors() {
    const Bytes example = Hex("89 01 01 08 01 08 01 08 00 00 00 00 00 00 04 00"
                              "03 10 03 10 02 10 02 10 00 00 00 00 00 00 11 30");
    QCOMPARE(ApplicationDirectory::Crc(ByteView(example).subspan(1)), 0x89);
    const ApplicationDirectory::Directory directory = ApplicationDirectory::Parse(example);
    QCOMPARE(directory.applications[1], 0x0108);
    QCOMPARE(directory.applications[15], 0x1130);
    QVERIFY(directory.NdefSectors().empty());

    const Bytes formatted = Hex("14 01 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1"
                                "03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1");
    std::vector<std::size_t> all(15);
    std::iota(all.begin(), all.end(), std::size_t{1});
    QCOMPARE(ApplicationDirectory::Parse(formatted).NdefSectors(), all);
    const Bytes sector1 = Hex("00 00 03 11 D1 01 0D 55 01 61 64 61 66 72 75 69"
                              "74 2E 63 6F 6D FE 00 00 00 00 00 00 00 00 00 00"
                              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    const Tlv::Walk walk = Tlv::WalkArea(sector1, 0, sector1.size());
    QVERIFY(walk.ndef);
    const auto records = RecordTypes::DecodeAll(
        NdefMessage::Parse(ByteView(sector1).subspan(walk.ndef->valueOffset, walk.ndef->length)));
    QCOMPARE(FieldOf(records.at(0), "uri"), std::string("http://www.adafruit.com"));

    Bytes twoSectors = formatted;
    std::fill(twoSectors.begin() + 6, twoSectors.end(), 0);
    twoSectors[0] = ApplicationDirectory::Crc(ByteView(twoSectors).subspan(1));
    QCOMPARE(ApplicationDirectory::Parse(twoSectors).NdefSectors(), (std::vector<std::size_t>{1, 2}));
    twoSectors[0] ^= 1;
    try {
        ApplicationDirectory::Parse(twoSectors);
        QFAIL("a wrong check byte was taken");
    } catch (const NdefError &error) {
        QCOMPARE(error.offset, 16u); // block 1's first byte, counted from the card's start
    }
}

// No directory: blocks 1 and 2 blank, or a general-purpose byte without bit 7 over blocks that do not check (a card
// as delivered, or one used for something else). A directory that checks is read whatever that byte says, and one
// that does not check is malformed unless that byte says there is none.
void tst_NdefLayouts::aCardWithoutDirectoryIsToldFromAMalformedOne_data() {
    QTest::addColumn<Bytes>("blocks");
    QTest::addColumn<int>("generalPurposeByte"); // -1: not known
    QTest::addColumn<bool>("absent");
    const Bytes other = Hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 02 02 02 02 02 02 02 02 02 02 02 02 02 "
                            "02 02 02");
    const Bytes ndef = Hex("14 01 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1"
                           "03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1");
    QTest::newRow("blank") << Bytes(32, 0) << -1 << true;
    QTest::newRow("blank, byte says a directory") << Bytes(32, 0) << 0xC1 << true;
    QTest::newRow("other data, delivery byte 69") << other << 0x69 << true;
    QTest::newRow("other data, byte not known") << other << -1 << false;
    QTest::newRow("other data, byte says a directory") << other << 0xC1 << false;
    QTest::newRow("directory, byte 69") << ndef << 0x69 << false;
}

void tst_NdefLayouts::aCardWithoutDirectoryIsToldFromAMalformedOne() {
    QFETCH(Bytes, blocks);
    QFETCH(int, generalPurposeByte);
    QFETCH(bool, absent);
    const std::optional<std::uint8_t> byte =
        generalPurposeByte < 0 ? std::nullopt
                               : std::optional<std::uint8_t>(static_cast<std::uint8_t>(generalPurposeByte));
    QCOMPARE(ApplicationDirectory::Absent(blocks, byte), absent);
}

// The directory is read first, then the NDEF sectors' data blocks one at a time, only as far as the TLV walk needs:
// what is found, or why nothing is, and the blocks asked for (* for an NDEF sector's key).
void tst_NdefLayouts::aCardIsReadAsFarAsItsNdefNeeds_data() {
    QTest::addColumn<CardBlocks>("card");
    QTest::addColumn<bool>("unreadWhenMissing");
    QTest::addColumn<QString>("found");
    const Bytes directory = Hex("14 01 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1"
                                "03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1 03 E1");
    const Bytes trailer = Hex("00 00 00 00 00 00 78 77 88 C1 00 00 00 00 00 00");
    const auto sector0 = [&](const Bytes &blocks) {
        return CardBlocks{{1, Bytes(blocks.begin(), blocks.begin() + 16)},
                          {2, Bytes(blocks.begin() + 16, blocks.end())},
                          {3, trailer}};
    };
    CardBlocks uri = sector0(directory);
    uri[4] = Hex("00 00 03 11 D1 01 0D 55 01 61 64 61 66 72 75 69");
    uri[5] = Hex("74 2E 63 6F 6D FE 00 00 00 00 00 00 00 00 00 00");
    uri[6] = Bytes(16, 0);
    QTest::newRow("a message in the first sector") << uri << true << "TLV at 2, 17 bytes; asked 1 2 3 4* 5*";
    CardBlocks acrossSectors = sector0(directory);
    acrossSectors[4] = Bytes(16, 0);
    acrossSectors[5] = Bytes(16, 0);
    acrossSectors[6] = Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 03");
    acrossSectors[8] = Hex("D0 00 00 FE 00 00 00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("a message across two sectors")
        << acrossSectors << true << "TLV at 46, 3 bytes; asked 1 2 3 4* 5* 6* 8*";
    CardBlocks cutShort = acrossSectors;
    cutShort.erase(8);
    QTest::newRow("an NDEF block not known") << cutShort << true << "block 8 missing; asked 1 2 3 4* 5* 6* 8*";
    QTest::newRow("sector 0 closed") << CardBlocks{} << true << "no directory (unread); asked 1";
    QTest::newRow("sector 0 not known") << CardBlocks{} << false << "block 1 missing; asked 1";
    QTest::newRow("blank") << sector0(Bytes(32, 0)) << true << "no directory (blank); asked 1 2 3";
    CardBlocks delivered = sector0(Hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"
                                       "02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02"));
    delivered[3][9] = 0x69;
    QTest::newRow("the general-purpose byte says none") << delivered << true << "no directory (byte 69); asked 1 2 3";
    Bytes badCheck = directory;
    badCheck[0] ^= 1;
    QTest::newRow("a directory that does not check")
        << sector0(badCheck) << true << "directory malformed at 16; asked 1 2 3";
    CardBlocks pastArea = sector0(directory);
    pastArea[4] = Hex("03 FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("a TLV past the NDEF sectors") << pastArea << true << "TLV malformed at 1; asked 1 2 3 4*";
}

void tst_NdefLayouts::aCardIsReadAsFarAsItsNdefNeeds() {
    QFETCH(CardBlocks, card);
    QFETCH(bool, unreadWhenMissing);
    QFETCH(QString, found);
    QStringList asked;
    const auto block = [&](std::size_t number, bool ndefSector) -> std::optional<Card14443::Block> {
        asked << QString::number(number) + (ndefSector ? QStringLiteral("*") : QString());
        const auto known = card.find(number);
        return known == card.end() ? std::nullopt : ExactBytes<Card14443::BlockSize>(known->second);
    };
    QString what;
    try {
        const CardNdef::Contents contents = CardNdef::Read(block, unreadWhenMissing);
        if (contents.noDirectory == CardNdef::NoDirectory::Unread)
            what = QStringLiteral("no directory (unread)");
        else if (contents.noDirectory == CardNdef::NoDirectory::Blank)
            what = QStringLiteral("no directory (blank)");
        else if (contents.noDirectory == CardNdef::NoDirectory::SaysNone)
            what = QStringLiteral("no directory (byte %1)").arg(contents.generalPurposeByte, 2, 16);
        else if (contents.ndef)
            what = QStringLiteral("TLV at %1, %2 bytes").arg(contents.ndef->offset).arg(contents.ndef->length);
    } catch (const CardNdef::MissingBlock &missing) {
        what = QStringLiteral("block %1 missing").arg(missing.block);
    } catch (const CardNdef::DirectoryError &error) {
        what = QStringLiteral("directory malformed at %1").arg(error.offset);
    } catch (const NdefError &error) {
        what = QStringLiteral("TLV malformed at %1").arg(error.offset);
    }
    QCOMPARE(what + QStringLiteral("; asked ") + asked.join(u' '), found);
}

QTEST_APPLESS_MAIN(tst_NdefLayouts)
#include "tst_NdefLayouts.moc"
