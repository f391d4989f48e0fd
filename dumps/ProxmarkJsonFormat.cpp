/*
 * Converts between Proxmark3 JSON objects and the two dump types, a tag or a sector card. Read
 * picks a reader by the file type, and each reader checks the "Card" fields before it cuts
 * "blocks" by them, so sizes and counts are settled first. The older tag types have no such
 * fields, so their block count comes from the blocks or the raw string itself, and the identifier
 * is marked unknown. The Write functions build the same members in reverse, leaving out optional
 * values that are absent, which the readers take as unknown.
 */
#include "dumps/ProxmarkJsonFormat.h"

#include "dumps/JsonFields.h"
#include "protocol/HexBytes.h"

#include <QStringList>

#include <algorithm>

namespace {
const QString FileTypeKey = QStringLiteral("FileType");
const QString CreatedKey = QStringLiteral("Created");
const QString CreatedBy = QStringLiteral("quorvan");
const QString CardKey = QStringLiteral("Card");
const QString BlocksKey = QStringLiteral("blocks");

const QString TagType = QStringLiteral("15693 v4");
const QString WideTagType = QStringLiteral("15693 v5"); // two bytes of page count, for 256 blocks
const QString RawTagType = QStringLiteral("15693");
const QString FourByteTagType = QStringLiteral("15693 v2");
const QString EightByteTagType = QStringLiteral("15693 v3");
// The largest count one byte can hold; from 256 blocks on, Write switches to the wide type.
constexpr std::size_t MaxNarrowPageCount = 255;
constexpr std::size_t FourByteBlocks = 4;
constexpr std::size_t EightByteBlocks = 8;

const QString CardType = QStringLiteral("mfc v2");
// ReadCard handles all of these alike, while Write produces just the first.
const QStringList CardTypes{CardType, QStringLiteral("mfcard"), QStringLiteral("mfc v3")};
const QString SectorKeysKey = QStringLiteral("SectorKeys");
const QString KeyAKey = QStringLiteral("KeyA");

// A missing member is undefined rather than an object, so it is refused in the same way as one of
// the wrong type.
QJsonObject ObjectMember(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        Malformed(QStringLiteral("\"%1\" must be an object").arg(key));
    return value.toObject();
}

QString CardField(const QString &key) {
    return CardKey + u'.' + key;
}

// Only a missing member counts as unknown. One that is present must be exactly two digits, so a
// null or a number throws.
std::optional<std::uint8_t> OptionalByte(const QJsonObject &card, const QString &key) {
    if (!card.contains(key))
        return std::nullopt;
    return HexField(card.value(key), CardField(key), 1).front();
}

// Hex of any length from 1 to maximum bytes.
std::vector<std::uint8_t> HexOfUpTo(const QJsonValue &value, const QString &name, std::size_t maximum) {
    const auto bytes = value.isString() ? BytesFromHex(value.toString().toStdString()) : std::nullopt;
    // The maximum is in bytes, so a maximum of 7 allows 2 to 14 digits. An empty string is refused
    // too, which spares callers a check for no bytes.
    if (!bytes || bytes->empty() || bytes->size() > maximum)
        Malformed(QStringLiteral("\"%1\" must be a string of 2 to %2 hexadecimal digits").arg(name).arg(2 * maximum));
    return *bytes;
}

// "blocks": an object of blocks keyed "0", "1", … with no number left out, each of the given size.
std::vector<std::vector<std::uint8_t>> ReadBlocks(const QJsonObject &object, std::size_t size, std::size_t count) {
    const QJsonObject blocks = ObjectMember(object, BlocksKey);
    // Names in an object are unique, so the right number of members together with every key from 0
    // to count - 1 leaves no room for a stray one. With 28 members and a key "28", some lower
    // number must be missing, and the loop below finds it.
    if (static_cast<std::size_t>(blocks.size()) != count)
        Malformed(QStringLiteral("\"%1\" holds %2 blocks, not %3").arg(BlocksKey).arg(blocks.size()).arg(count));
    std::vector<std::vector<std::uint8_t>> read;
    for (std::size_t i = 0; i < count; ++i) {
        const QString key = QString::number(i);
        if (!blocks.contains(key))
            Malformed(QStringLiteral("\"%1\" has no block %2").arg(BlocksKey, key));
        read.push_back(HexField(blocks.value(key), BlocksKey + u'.' + key, size));
    }
    return read;
}

// Takes the count from the object itself, for file types that state none, and bounds it before any
// block is read.
std::size_t BlockCountOf(const QJsonObject &object) {
    const auto count = static_cast<std::size_t>(ObjectMember(object, BlocksKey).size());
    if (count < 1 || count > Tag15693::MaxBlocks)
        Malformed(QStringLiteral("\"%1\" must hold 1 to %2 blocks").arg(BlocksKey).arg(Tag15693::MaxBlocks));
    return count;
}

// The dumps of before "15693 v4" carry the blocks alone.
TagDump ReadBlocksOnly(const QJsonObject &object, std::size_t blockSize) {
    TagDump dump;
    dump.uidKnown = false;
    dump.blockSize = blockSize;
    dump.blocks = ReadBlocks(object, blockSize, BlockCountOf(object));
    return dump;
}

TagDump ReadRawTag(const QJsonObject &object) {
    const QString rawKey = QStringLiteral("raw");
    const auto bytes = HexOfUpTo(object.value(rawKey), rawKey, Tag15693::MaxBlocks * Tag15693::BlockSize);
    // The string is known not to be empty, so passing this check means at least one whole block.
    // It also makes the iterator below land exactly on the end instead of stepping over it.
    if (bytes.size() % Tag15693::BlockSize != 0)
        Malformed(QStringLiteral("\"raw\" must hold whole blocks of %1 bytes").arg(Tag15693::BlockSize));
    TagDump dump;
    // The block size keeps its default, which is the size the bytes are cut by here.
    dump.uidKnown = false;
    for (auto at = bytes.begin(); at != bytes.end(); at += Tag15693::BlockSize)
        dump.blocks.emplace_back(at, at + Tag15693::BlockSize);
    return dump;
}

// One lock member is enough for the dump to have locks; those left out then read as unlocked. A
// card with just "afilock" of "01" gives the AFI locked, the DSFID unlocked and a zero status for
// each block. Any value other than zero counts as locked for the two single flags, while block
// status bytes are kept as they are.
std::optional<TagLocks> ReadLocks(const QJsonObject &card, std::size_t blockCount) {
    const QString dsfidKey = QStringLiteral("dsfidlock");
    const QString afiKey = QStringLiteral("afilock");
    const QString blocksKey = QStringLiteral("locks");
    if (!card.contains(dsfidKey) && !card.contains(afiKey) && !card.contains(blocksKey))
        return std::nullopt;
    return TagLocks{OptionalByte(card, dsfidKey).value_or(0) != 0, OptionalByte(card, afiKey).value_or(0) != 0,
                    card.contains(blocksKey) ? HexField(card.value(blocksKey), CardField(blocksKey), blockCount)
                                             : std::vector<std::uint8_t>(blockCount, 0)};
}

TagDump ReadTag(const QJsonObject &object, bool widePageCount) {
    const QJsonObject card = ObjectMember(object, CardKey);
    TagDump dump;
    const QString uidKey = QStringLiteral("uid");
    // HexField has already enforced the size, so ExactBytes has a value to dereference. The bytes
    // are kept in the order the file has them.
    dump.uid = *ExactBytes<Tag15693::UidSize>(HexField(card.value(uidKey), CardField(uidKey), Tag15693::UidSize));
    dump.dsfid = OptionalByte(card, QStringLiteral("dsfid"));
    dump.afi = OptionalByte(card, QStringLiteral("afi"));
    dump.icReference = OptionalByte(card, QStringLiteral("ic"));

    const QString sizeKey = QStringLiteral("bytesperpage");
    dump.blockSize = HexField(card.value(sizeKey), CardField(sizeKey), 1).front();
    // One byte can say 0 to 255, so the range is checked before ReadBlocks demands blocks of this
    // size.
    if (dump.blockSize < 1 || dump.blockSize > Tag15693::MaxBlockSize)
        Malformed(QStringLiteral("\"%1\" must be 1 to %2 bytes").arg(CardField(sizeKey)).arg(Tag15693::MaxBlockSize));
    const QString countKey = QStringLiteral("pagescount");
    const auto countBytes = HexField(card.value(countKey), CardField(countKey), widePageCount ? 2 : 1);
    // The wide form "0001" gives 0 + 1 * 256 = 256 blocks. In the narrow form front and back are
    // the same byte, so the high part must be left out: "1C" is 28, not 28 + 28 * 256.
    const std::size_t count = countBytes.front() + (widePageCount ? countBytes.back() * 256u : 0u); // low byte first
    if (count < 1 || count > Tag15693::MaxBlocks)
        Malformed(QStringLiteral("\"%1\" must be 1 to %2").arg(CardField(countKey)).arg(Tag15693::MaxBlocks));
    dump.blocks = ReadBlocks(object, dump.blockSize, count);
    // Needs the checked count, because "locks" must hold exactly one status byte per block.
    dump.locks = ReadLocks(card, count);
    return dump;
}

CardDump ReadCard(const QJsonObject &object) {
    const QJsonObject card = ObjectMember(object, CardKey);
    CardDump dump;
    const QString uidKey = QStringLiteral("UID");
    // Any length up to the maximum is accepted, and it is not compared with block 0.
    dump.serial = HexOfUpTo(card.value(uidKey), CardField(uidKey), Card14443::MaxSerialSize);
    const QString atqaKey = QStringLiteral("ATQA");
    std::optional<CardDump::Atqa> atqa;
    if (card.contains(atqaKey))
        atqa = ExactBytes<CardDump::AtqaSize>(HexField(card.value(atqaKey), CardField(atqaKey), CardDump::AtqaSize));
    // The count is fixed for this card, so a file with fewer or more blocks is refused before
    // anything is copied into the dump.
    const auto blocks = ReadBlocks(object, Card14443::BlockSize, Card14443::BlockCount);
    for (std::size_t block = 0; block < blocks.size(); ++block)
        dump.blocks[block] = ExactBytes<Card14443::BlockSize>(blocks[block]);
    // A sector whose keys are listed without key A does not know it; the block holds zeros there.
    const QJsonObject keys = object.value(SectorKeysKey).toObject();
    for (std::size_t sector = 0; sector < Card14443::Sectors; ++sector) {
        // A sector that is not listed, or a file without any sector keys, gives no object here, so
        // its key A counts as known and the trailer's bytes stand.
        const QJsonValue listed = keys.value(QString::number(sector));
        if (listed.isObject() && !listed.toObject().contains(KeyAKey))
            dump.keyAUnknown[sector] = true;
    }
    // An absent ATQA or SAK is passed on as empty rather than refused.
    dump.TakeAtqaAndSak(atqa, OptionalByte(card, QStringLiteral("SAK")));
    return dump;
}

QString ByteText(std::uint8_t byte) {
    return HexValue(std::span(&byte, 1));
}

// Dereferences each sector's trailer without a test, so the caller must first make sure all blocks
// are known. An unknown key A is expressed by leaving "KeyA" out, which ReadCard turns back into
// the same flag; key B and the access conditions are written for every sector.
QJsonObject SectorKeys(const CardDump &dump) {
    QJsonObject sectors;
    for (std::size_t sector = 0; sector < Card14443::Sectors; ++sector) {
        const auto &trailer = *dump.blocks[Card14443::AbsoluteBlock(sector, Card14443::TrailerInSector)];
        const std::span bytes(trailer);
        QJsonObject keys{{QStringLiteral("KeyB"), HexValue(Card14443::KeyBIn(trailer))},
                         {QStringLiteral("AccessConditions"),
                          HexValue(bytes.subspan(Card14443::AccessBitsOffset, Card14443::AccessBitsSize))}};
        if (!dump.keyAUnknown[sector])
            keys.insert(KeyAKey, HexValue(Card14443::KeyAIn(trailer)));
        sectors.insert(QString::number(sector), keys);
    }
    return sectors;
}
} // namespace

namespace ProxmarkJsonFormat {
// Looks only for the member's presence. Whether its value is a known type is left to Read, which
// can then name the type it refuses.
bool IsProxmarkJson(const QJsonObject &object) {
    return object.contains(FileTypeKey);
}

AnyDump Read(const QJsonObject &object) {
    const QString type = object.value(FileTypeKey).toString();
    if (type == TagType || type == WideTagType)
        return ReadTag(object, type == WideTagType);
    if (type == RawTagType)
        return ReadRawTag(object);
    if (type == FourByteTagType)
        return ReadBlocksOnly(object, FourByteBlocks);
    if (type == EightByteTagType)
        return ReadBlocksOnly(object, EightByteBlocks);
    if (CardTypes.contains(type))
        return ReadCard(object);
    // Malformed does not return, so no value is needed after it.
    Malformed(QStringLiteral("\"%1\" \"%2\" is not an ISO15693 tag or 1K sector card dump known here")
                  .arg(FileTypeKey, type));
}

QByteArray Write(const TagDump &dump) {
    // The type name and the width of the page count must change together, because ReadTag decides
    // from the type how many bytes to expect. 28 blocks are written as "1C" under the narrow type;
    // 256 blocks as 256 % 256 = 0 and 256 / 256 = 1, thus "0001", under the wide one.
    const bool wide = dump.blocks.size() > MaxNarrowPageCount;
    const std::vector<std::uint8_t> pageCount =
        wide ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(dump.blocks.size() % 256),
                                         static_cast<std::uint8_t>(dump.blocks.size() / 256)}
             : std::vector<std::uint8_t>{static_cast<std::uint8_t>(dump.blocks.size())};
    QJsonObject card{{QStringLiteral("uid"), HexValue(dump.uid)},
                     {QStringLiteral("bytesperpage"), ByteText(static_cast<std::uint8_t>(dump.blockSize))},
                     {QStringLiteral("pagescount"), HexValue(pageCount)}};
    if (dump.dsfid)
        card.insert(QStringLiteral("dsfid"), ByteText(*dump.dsfid));
    if (dump.afi)
        card.insert(QStringLiteral("afi"), ByteText(*dump.afi));
    if (dump.icReference)
        card.insert(QStringLiteral("ic"), ByteText(*dump.icReference));
    // The three members are written together or not at all; with none of them, ReadLocks reports
    // no locks.
    if (dump.locks) {
        card.insert(QStringLiteral("dsfidlock"), ByteText(dump.locks->dsfid ? 1 : 0));
        card.insert(QStringLiteral("afilock"), ByteText(dump.locks->afi ? 1 : 0));
        card.insert(QStringLiteral("locks"), HexValue(dump.locks->blocks));
    }
    QJsonObject blocks;
    // QJsonObject sorts its members by name, so "10" stands before "2" in the file. ReadBlocks
    // looks each block up by its key and does not depend on the order.
    for (std::size_t i = 0; i < dump.blocks.size(); ++i)
        blocks.insert(QString::number(i), HexValue(dump.blocks[i]));
    return IndentedJson(
        {{CreatedKey, CreatedBy}, {FileTypeKey, wide ? WideTagType : TagType}, {CardKey, card}, {BlocksKey, blocks}});
}

QByteArray Write(const CardDump &dump) {
    // Must come first: it throws when a block is unknown, and both the loop below and SectorKeys
    // dereference the blocks unchecked.
    dump.RequireAllKnown(QStringLiteral("A Proxmark3 JSON dump"));
    QJsonObject card{{QStringLiteral("UID"), HexValue(dump.serial)}};
    if (const auto atqa = dump.KnownAtqa())
        card.insert(QStringLiteral("ATQA"), HexValue(*atqa));
    if (const auto sak = dump.KnownSak())
        card.insert(QStringLiteral("SAK"), ByteText(*sak));
    QJsonObject blocks;
    for (std::size_t i = 0; i < dump.blocks.size(); ++i)
        blocks.insert(QString::number(i), HexValue(*dump.blocks[i]));
    return IndentedJson({{CreatedKey, CreatedBy},
                         {FileTypeKey, CardType},
                         {CardKey, card},
                         {BlocksKey, blocks},
                         {SectorKeysKey, SectorKeys(dump)}});
}
} // namespace ProxmarkJsonFormat
