/*
 * Turns the text of a Flipper NFC file into a tag's or a sector card's dump, and writes either
 * kind back as such text. Reading splits the text into a map from key to value, checks file type
 * and version, and lets the device type choose the tag's or the card's reader. Both draw on the
 * map through shared helpers that reject a missing, malformed or wrongly sized value. Line order
 * therefore does not matter when reading, and unused keys are ignored. Writing collects lines
 * under the current version and joins them at the end.
 */
#include "dumps/FlipperNfcFormat.h"

#include "dumps/DumpError.h"
#include "dumps/JsonFields.h"
#include "protocol/HexBytes.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {
const QString FileTypeKey = QStringLiteral("Filetype");
const QString FileTypeName = QStringLiteral("Flipper NFC device");
const QString VersionKey = QStringLiteral("Version");
constexpr int OldestVersion = 2;
// The newest version read and also the one written, so the writers must follow its layout,
// including its ATQA order.
constexpr int CurrentVersion = 4;
constexpr int FirstVersionWithMsbAtqa = 3; // version 2 wrote the ATQA low byte first
const QString DeviceTypeKey = QStringLiteral("Device type");
const QString TagDeviceType = QStringLiteral("ISO15693-3");
// All of these are read as a plain tag, but only TagDeviceType is written, so a file read as
// "SLIX" comes back as "ISO15693-3".
const QStringList TagDeviceTypes{TagDeviceType, QStringLiteral("SLIX"), QStringLiteral("ISO15693")};
const QString CardDeviceType = QStringLiteral("Mifare Classic");
const QString UidKey = QStringLiteral("UID");

const QString DsfidKey = QStringLiteral("DSFID");
const QString AfiKey = QStringLiteral("AFI");
const QString IcReferenceKey = QStringLiteral("IC Reference");
const QString LockDsfidKey = QStringLiteral("Lock DSFID");
const QString LockAfiKey = QStringLiteral("Lock AFI");
const QString BlockCountKey = QStringLiteral("Block Count");
const QString BlockSizeKey = QStringLiteral("Block Size");
const QString DataContentKey = QStringLiteral("Data Content");
const QString SecurityStatusKey = QStringLiteral("Security Status");
// Files without the lock keys put the lock bits in a status byte before the blocks' own.
constexpr std::uint8_t LegacyDsfidLock = 0x01;
constexpr std::uint8_t LegacyAfiLock = 0x02;

const QString AtqaKey = QStringLiteral("ATQA");
const QString SakKey = QStringLiteral("SAK");
const QString CardTypeKey = QStringLiteral("Mifare Classic type");
const QString CardType1K = QStringLiteral("1K");
const QString DataFormatKey = QStringLiteral("Data format version");
constexpr int DataFormatVersion = 2;
const QString UnknownByte = QStringLiteral("??");

using Fields = QHash<QString, QString>;
using MaybeBytes = std::vector<std::optional<std::uint8_t>>;

// Splits each line at its first colon, so a value may hold further colons. Trimming also drops the
// carriage return of a Windows line ending.
Fields ReadFields(const QByteArray &text) {
    Fields fields;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype colon = line.indexOf(u':');
        // Below 1 covers both a line with no colon (-1) and one with an empty key (0).
        if (colon < 1)
            Malformed(QStringLiteral("line %1 is neither a comment nor a \"Key: value\" line").arg(i + 1));
        const QString key = line.left(colon).trimmed();
        if (fields.contains(key))
            Malformed(QStringLiteral("\"%1\" appears twice, so which one holds is not clear").arg(key));
        fields.insert(key, line.mid(colon + 1).trimmed());
    }
    return fields;
}

QString Field(const Fields &fields, const QString &key) {
    if (!fields.contains(key))
        Malformed(QStringLiteral("\"%1\" is missing").arg(key));
    return fields.value(key);
}

// Reads a decimal number and takes both limits as allowed; equal limits demand one exact value.
int NumberField(const Fields &fields, const QString &key, int minimum, int maximum) {
    bool ok = false;
    const int value = Field(fields, key).toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        Malformed(QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(key).arg(minimum).arg(maximum));
    return value;
}

bool BoolField(const Fields &fields, const QString &key) {
    const QString value = Field(fields, key);
    if (value != QLatin1String("true") && value != QLatin1String("false"))
        Malformed(QStringLiteral("\"%1\" must be true or false").arg(key));
    return value == QLatin1String("true");
}

// The bytes of a value, "??" standing for an unknown one.
MaybeBytes ByteTokens(const Fields &fields, const QString &key) {
    MaybeBytes bytes;
    for (const QString &token : Field(fields, key).split(u' ', Qt::SkipEmptyParts)) {
        const std::string pair = token.toStdString();
        const auto byte = pair.size() == 2 ? ByteFromHexPair(pair[0], pair[1]) : std::nullopt;
        if (!byte && token != UnknownByte)
            Malformed(QStringLiteral("\"%1\" holds \"%2\", which is no hexadecimal byte").arg(key, token));
        bytes.push_back(byte);
    }
    return bytes;
}

// For fields where an unknown byte cannot be accepted. The key serves the error message alone.
std::vector<std::uint8_t> KnownBytes(const MaybeBytes &bytes, const QString &key) {
    std::vector<std::uint8_t> known;
    for (const auto &byte : bytes) {
        if (!byte)
            Malformed(QStringLiteral("\"%1\" has unknown bytes").arg(key));
        known.push_back(*byte);
    }
    return known;
}

std::vector<std::uint8_t> BytesField(const Fields &fields, const QString &key, std::size_t size) {
    const std::vector<std::uint8_t> bytes = KnownBytes(ByteTokens(fields, key), key);
    if (bytes.size() != size)
        Malformed(QStringLiteral("\"%1\" must hold %2 bytes, not %3").arg(key).arg(size).arg(bytes.size()));
    return bytes;
}

// A missing key gives nothing, but a key that is present must hold exactly one known byte; a
// malformed value is not passed off as a missing one.
std::optional<std::uint8_t> OptionalByte(const Fields &fields, const QString &key) {
    if (!fields.contains(key))
        return std::nullopt;
    return BytesField(fields, key, 1).front();
}

QString SpacedHex(std::span<const std::uint8_t> bytes) {
    QStringList pairs;
    for (const std::uint8_t byte : bytes)
        pairs << HexValue(std::span(&byte, 1));
    return pairs.join(u' ');
}

int CheckHeader(const Fields &fields) {
    if (fields.value(FileTypeKey) != FileTypeName)
        Malformed(QStringLiteral("not a Flipper NFC file: \"%1\" is not \"%2\"").arg(FileTypeKey, FileTypeName));
    bool ok = false;
    const int version = Field(fields, VersionKey).toInt(&ok);
    if (!ok || version < OldestVersion || version > CurrentVersion)
        Malformed(QStringLiteral("version %1 of the Flipper NFC file is not known here").arg(fields.value(VersionKey)));
    return version;
}

// Reads either layout of the locks, or nothing when the file has no lock field, which keeps "not
// stated" apart from "not locked". One lock key is enough to select the newer layout, and
// BoolField then demands the other as well.
std::optional<TagLocks> ReadLocks(const Fields &fields, std::size_t blockCount) {
    const bool hasLockBits = fields.contains(LockDsfidKey) || fields.contains(LockAfiKey);
    const bool hasStatus = fields.contains(SecurityStatusKey);
    if (!hasLockBits && !hasStatus)
        return std::nullopt;
    if (!hasLockBits) {
        // One byte more than there are blocks: with 28 blocks the field holds 29 bytes. A first
        // byte of 03 sets both the DSFID and the AFI lock, and the remaining 28 belong to the
        // blocks in order.
        const auto status = BytesField(fields, SecurityStatusKey, blockCount + 1);
        return TagLocks{(status.front() & LegacyDsfidLock) != 0, (status.front() & LegacyAfiLock) != 0,
                        std::vector(status.begin() + 1, status.end())};
    }
    return TagLocks{BoolField(fields, LockDsfidKey), BoolField(fields, LockAfiKey),
                    hasStatus ? BytesField(fields, SecurityStatusKey, blockCount)
                              : std::vector<std::uint8_t>(blockCount, 0)};
}

TagDump ReadTag(const Fields &fields) {
    TagDump dump;
    // The file holds the identifier in the reverse of the dump's byte order; Write turns it round
    // again.
    std::ranges::reverse_copy(BytesField(fields, UidKey, Tag15693::UidSize), dump.uid.begin());
    dump.dsfid = OptionalByte(fields, DsfidKey);
    dump.afi = OptionalByte(fields, AfiKey);
    dump.icReference = OptionalByte(fields, IcReferenceKey);
    const auto count = static_cast<std::size_t>(NumberField(fields, BlockCountKey, 1, Tag15693::MaxBlocks));
    // The size is a hexadecimal byte while the count above is decimal, so a size of "10" means 16
    // bytes. It must be checked before the content is cut up, since a size of 0 would keep the
    // loop below from advancing.
    dump.blockSize = BytesField(fields, BlockSizeKey, 1).front();
    if (dump.blockSize < 1 || dump.blockSize > Tag15693::MaxBlockSize)
        Malformed(QStringLiteral("\"%1\" must be 01 to %2 (hexadecimal)")
                      .arg(BlockSizeKey)
                      .arg(Tag15693::MaxBlockSize, 2, 16, QLatin1Char('0')));
    // Demanding exactly count times size bytes makes the loop's steps land on the end. With 28
    // blocks of 4 bytes that is 112 bytes in 28 steps.
    const auto content = BytesField(fields, DataContentKey, count * dump.blockSize);
    for (auto at = content.begin(); at != content.end(); at += static_cast<std::ptrdiff_t>(dump.blockSize))
        dump.blocks.emplace_back(at, at + static_cast<std::ptrdiff_t>(dump.blockSize));
    dump.locks = ReadLocks(fields, count);
    return dump;
}

MaybeBytes CardBlockBytes(const Fields &fields, std::size_t number) {
    const QString key = QStringLiteral("Block %1").arg(number);
    const MaybeBytes bytes = ByteTokens(fields, key);
    if (bytes.size() != Card14443::BlockSize)
        Malformed(
            QStringLiteral("\"%1\" must hold %2 bytes, not %3").arg(key).arg(Card14443::BlockSize).arg(bytes.size()));
    return bytes;
}

// A trailer of which only key A is unknown, as a card gives it out.
bool OnlyKeyAUnknown(const MaybeBytes &bytes) {
    const auto known = [](const auto &byte) { return byte.has_value(); };
    // With no byte of key A known, the known bytes can equal the block size less the key size only
    // if the rest are all known: 10 of 16 for a 6-byte key. A trailer with a further gap fails and
    // stays unknown as a whole.
    return std::ranges::none_of(Card14443::KeyAIn(bytes), known) &&
           static_cast<std::size_t>(std::ranges::count_if(bytes, known)) == bytes.size() - Card14443::KeySize;
}

// Reads the block into the dump: unknown when a byte is, but for a trailer's key A alone.
void ReadCardBlock(const Fields &fields, std::size_t number, CardDump &dump) {
    MaybeBytes bytes = CardBlockBytes(fields, number);
    if (Card14443::IsTrailer(number) && OnlyKeyAUnknown(bytes)) {
        // The flag has to be set along with the zeros, because once filled in they look like a key
        // that was read. The fill also makes the trailer pass the test below, so its access bits
        // and key B are kept.
        dump.keyAUnknown[Card14443::SectorOf(number)] = true;
        std::ranges::fill(Card14443::KeyAIn(bytes), std::uint8_t{0});
    }
    // A block with even one unknown byte keeps its initial unknown state, and its known bytes are
    // dropped. No key is named to KnownBytes because this test has already ruled out its error.
    if (std::ranges::all_of(bytes, [](const auto &byte) { return byte.has_value(); }))
        dump.blocks[number] = ExactBytes<Card14443::BlockSize>(KnownBytes(bytes, QString()));
}

CardDump ReadCard(const Fields &fields, int version) {
    CardDump dump;
    dump.serial = KnownBytes(ByteTokens(fields, UidKey), UidKey);
    if (dump.serial.empty() || dump.serial.size() > Card14443::MaxSerialSize)
        Malformed(QStringLiteral("\"%1\" must hold 1 to %2 bytes").arg(UidKey).arg(Card14443::MaxSerialSize));
    // BytesField has already held the value to AtqaSize bytes, so the fixed-size result can be
    // dereferenced.
    auto atqa = *ExactBytes<CardDump::AtqaSize>(BytesField(fields, AtqaKey, CardDump::AtqaSize));
    // The dump keeps the low byte first. "00 04" in a version 4 file becomes 04 00, while version
    // 2 already has that order and is left alone.
    if (version >= FirstVersionWithMsbAtqa)
        std::ranges::reverse(atqa);
    const std::uint8_t sak = BytesField(fields, SakKey, 1).front();
    if (Field(fields, CardTypeKey) != CardType1K)
        Malformed(QStringLiteral("a %1 card is not taken here, only a 1K card").arg(fields.value(CardTypeKey)));
    // Called for its check; the value is not needed, as one data format version is accepted.
    NumberField(fields, DataFormatKey, DataFormatVersion, DataFormatVersion);
    for (std::size_t block = 0; block < Card14443::BlockCount; ++block)
        ReadCardBlock(fields, block, dump);
    // Must follow the blocks, since what the file gives is compared with block 0 and kept only
    // where that does not say the same.
    dump.TakeAtqaAndSak(atqa, sak);
    return dump;
}

// The block's bytes, "??" for each unknown one: a whole unknown block, or a trailer's unknown key A.
QString CardBlockText(const CardDump &dump, std::size_t block) {
    const auto &data = dump.blocks[block];
    if (!data)
        return QStringList(Card14443::BlockSize, UnknownByte).join(u' ');
    QStringList bytes = SpacedHex(*data).split(u' ');
    if (Card14443::IsTrailer(block) && dump.keyAUnknown[Card14443::SectorOf(block)])
        std::ranges::fill(Card14443::KeyAIn(bytes), UnknownByte);
    return bytes.join(u' ');
}

QStringList Header(const QString &deviceType) {
    return {FileTypeKey + QStringLiteral(": ") + FileTypeName,
            QStringLiteral("%1: %2").arg(VersionKey).arg(CurrentVersion),
            DeviceTypeKey + QStringLiteral(": ") + deviceType};
}

QString Line(const QString &key, const QString &value) {
    return key + QStringLiteral(": ") + value;
}

QString ByteText(std::uint8_t byte) {
    return HexValue(std::span(&byte, 1));
}

QByteArray Text(const QStringList &lines) {
    // The join puts line ends between lines only, so the last one gets its own.
    return (lines.join(u'\n') + u'\n').toUtf8();
}
} // namespace

namespace FlipperNfcFormat {
AnyDump Read(const QByteArray &text) {
    const Fields fields = ReadFields(text);
    // Comes before the device type so that a foreign file is reported as such, not as one missing
    // a key. The version goes on to the card's reader, whose ATQA order depends on it.
    const int version = CheckHeader(fields);
    const QString type = Field(fields, DeviceTypeKey);
    if (TagDeviceTypes.contains(type))
        return ReadTag(fields);
    if (type == CardDeviceType)
        return ReadCard(fields, version);
    Malformed(QStringLiteral("device type \"%1\" is neither an ISO15693 tag (%2) nor a sector card (%3)")
                  .arg(type, TagDeviceTypes.join(QStringLiteral(", ")), CardDeviceType));
}

QByteArray Write(const TagDump &dump) {
    QStringList lines = Header(TagDeviceType);
    Tag15693::Uid uid{};
    std::ranges::reverse_copy(dump.uid, uid.begin());
    lines << Line(UidKey, SpacedHex(uid));
    // Values the dump does not know get no line, which OptionalByte reads back as unknown.
    if (dump.dsfid)
        lines << Line(DsfidKey, ByteText(*dump.dsfid));
    if (dump.afi)
        lines << Line(AfiKey, ByteText(*dump.afi));
    if (dump.icReference)
        lines << Line(IcReferenceKey, ByteText(*dump.icReference));
    const auto flag = [](bool set) { return set ? QStringLiteral("true") : QStringLiteral("false"); };
    // The two lock keys and the status line further down depend on the same condition. Status
    // bytes written without the keys would be read in the older layout, with the first taken for
    // the tag's own locks.
    if (dump.locks)
        lines << Line(LockDsfidKey, flag(dump.locks->dsfid)) << Line(LockAfiKey, flag(dump.locks->afi));
    lines << Line(BlockCountKey, QString::number(dump.blocks.size()))
          << Line(BlockSizeKey, ByteText(static_cast<std::uint8_t>(dump.blockSize)));
    std::vector<std::uint8_t> content;
    for (const auto &block : dump.blocks)
        content.insert(content.end(), block.begin(), block.end());
    lines << Line(DataContentKey, SpacedHex(content));
    if (dump.locks)
        lines << Line(SecurityStatusKey, SpacedHex(dump.locks->blocks));
    return Text(lines);
}

QByteArray Write(const CardDump &dump) {
    // Falls back to block 0 when the dump holds no ATQA or SAK of its own, as TakeAtqaAndSak drops
    // those that block 0 repeats. The copy can be reversed below without touching the dump.
    auto atqa = dump.KnownAtqa();
    const auto sak = dump.KnownSak();
    if (!atqa || !sak)
        throw DumpError(QStringLiteral("A Flipper NFC file needs the card's ATQA and SAK, which neither the dump nor "
                                       "its block 0 gives"));
    std::ranges::reverse(*atqa);
    QStringList lines = Header(CardDeviceType);
    lines << Line(UidKey, SpacedHex(dump.serial)) << Line(AtqaKey, SpacedHex(*atqa)) << Line(SakKey, ByteText(*sak))
          << Line(CardTypeKey, CardType1K) << Line(DataFormatKey, QString::number(DataFormatVersion))
          << QStringLiteral("# ?? marks a byte that was not read");
    for (std::size_t block = 0; block < dump.blocks.size(); ++block) {
        lines << Line(QStringLiteral("Block %1").arg(block), CardBlockText(dump, block));
    }
    return Text(lines);
}
} // namespace FlipperNfcFormat
