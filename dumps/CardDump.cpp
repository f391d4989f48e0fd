/*
 * Holds the logic of a card dump: its JSON form, the filling of its gaps, and the ATQA and SAK
 * kept beside its blocks. It tracks two kinds of gap: a block with no value at all, and a trailer
 * that has data but whose key A is flagged in keyAUnknown. ToJson writes the first as null and the
 * second as question marks, and FromJson turns both back into the same state. Code that reads a
 * trailer's key A must therefore look at the flag as well as the bytes.
 */
#include "dumps/CardDump.h"

#include "dumps/BlockRanges.h"
#include "dumps/DumpError.h"
#include "dumps/JsonFields.h"

#include <QJsonArray>

#include <algorithm>

namespace {
const QString SerialKey = QStringLiteral("serial");
const QString KeyTypeKey = QStringLiteral("keyType");
const QString BlockSizeKey = QStringLiteral("blockSize");
const QString BlockCountKey = QStringLiteral("blockCount");
const QString BlocksKey = QStringLiteral("blocks");
const QString AtqaKey = QStringLiteral("atqa");
const QString SakKey = QStringLiteral("sak");
using Card14443::MaxSerialSize;

std::vector<std::uint8_t> SerialField(const QJsonValue &value) {
    const QString text = value.toString();
    // The expected size comes from the text itself, since serials differ in length. A missing or
    // non-string value reads as empty text and is refused as size 0.
    const std::size_t size = static_cast<std::size_t>(text.size()) / 2;
    if (size == 0 || size > MaxSerialSize)
        Malformed(QStringLiteral("\"serial\" must be a string of 2 to %1 hexadecimal digits").arg(2 * MaxSerialSize));
    return HexField(value, SerialKey, size);
}

std::uint8_t KeyTypeField(const QJsonValue &value) {
    // The match is exact, so "A" is refused, as is a missing field.
    if (value == QLatin1String("a"))
        return Card14443::KeyTypeA;
    if (value == QLatin1String("b"))
        return Card14443::KeyTypeB;
    Malformed(QStringLiteral("\"keyType\" must be \"a\" or \"b\""));
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> OptionalBytesField(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    // Only an absent field counts as not given; a null one is present and goes on to HexField.
    if (value.isUndefined())
        return std::nullopt;
    return ExactBytes<N>(HexField(value, name, N));
}
// A trailer's key A in our file when it is unknown: question marks in place of its 12 digits.
const QString UnknownKeyA = QString(2 * Card14443::KeySize, u'?');
constexpr qsizetype KeyADigit = 2 * Card14443::KeyAOffset; // where key A starts in a block's digits

// Empty when the sector's trailer block is unknown. The reference points into the dump and lasts
// no longer than it.
const std::optional<Card14443::Block> &Trailer(const CardDump &dump, std::size_t sector) {
    return dump.blocks[Card14443::AbsoluteBlock(sector, Card14443::TrailerInSector)];
}

QJsonValue BlockText(const CardDump &dump, std::size_t block) {
    const auto &data = dump.blocks[block];
    // An unknown block is null even if its sector's key A is flagged too.
    if (!data)
        return QJsonValue::Null;
    const QString text = HexValue(*data);
    // Only key A's digits become question marks; the rest of the trailer is known and stays
    // readable.
    if (Card14443::IsTrailer(block) && dump.keyAUnknown[Card14443::SectorOf(block)])
        return QString(text).replace(KeyADigit, UnknownKeyA.size(), UnknownKeyA);
    return text;
}
} // namespace

std::size_t CardDump::UnknownBlocks() const {
    return static_cast<std::size_t>(std::ranges::count_if(blocks, [](const auto &block) { return !block; }));
}

std::vector<std::size_t> CardDump::UnknownBlockNumbers() const {
    std::vector<std::size_t> unknown;
    for (std::size_t block = 0; block < blocks.size(); ++block)
        if (!blocks[block])
            unknown.push_back(block);
    return unknown;
}

void CardDump::RequireAllKnown(const QString &format) const {
    // Looks at whole blocks only: a trailer with data passes even when its key A is flagged
    // unknown.
    const std::vector<std::size_t> unknown = UnknownBlockNumbers();
    if (!unknown.empty())
        throw DumpError(QStringLiteral("%1 cannot hold unknown blocks, and blocks %2 are unknown; give --fill 00 (or "
                                       "another byte) to write them as that byte")
                            .arg(format, BlockRanges(unknown)));
}

CardDump CardDump::Filled(std::uint8_t byte) const {
    CardDump filled = *this;
    for (std::size_t block = 0; block < filled.blocks.size(); ++block) {
        if (filled.blocks[block])
            continue;
        filled.blocks[block].emplace().fill(byte);
        // The key A written here is filler, so the flag keeps it from being taken for the card's
        // key. ToJson then shows it as question marks.
        if (Card14443::IsTrailer(block))
            filled.keyAUnknown[Card14443::SectorOf(block)] = true;
    }
    return filled;
}

std::vector<std::size_t> CardDump::SectorsWithKeyAUnknown() const {
    std::vector<std::size_t> sectors;
    for (std::size_t sector = 0; sector < Card14443::Sectors; ++sector)
        if (keyAUnknown[sector] && Trailer(*this, sector))
            sectors.push_back(sector);
    return sectors;
}

// Treats a key A of all zeros as not known. It only ever sets flags and leaves the bytes alone,
// and unknown trailers are skipped.
void CardDump::ForgetZeroKeysA() {
    for (std::size_t sector = 0; sector < Card14443::Sectors; ++sector)
        if (const auto &trailer = Trailer(*this, sector);
            trailer && std::ranges::all_of(Card14443::KeyAIn(*trailer), [](auto b) { return b == 0; }))
            keyAUnknown[sector] = true;
}

std::optional<CardDump::Atqa> CardDump::AtqaInBlock0() const {
    // Block 0 is read for these bytes only when the serial has the short size and the block is
    // known; SakInBlock0 keeps the same rule.
    if (serial.size() != Card14443::ShortSerialSize || !blocks.front())
        return std::nullopt;
    return ExactBytes<AtqaSize>(std::span(*blocks.front()).subspan(Card14443::AtqaOffset, AtqaSize));
}

std::optional<std::uint8_t> CardDump::SakInBlock0() const {
    if (serial.size() != Card14443::ShortSerialSize || !blocks.front())
        return std::nullopt;
    return (*blocks.front())[Card14443::SakOffset];
}

// Keeps a value only where it differs from block 0's: if block 0 gives 04 00, a given 04 00 is
// dropped and 44 00 is stored. The serial and block 0 must be in place before the call, since the
// comparison reads both.
void CardDump::TakeAtqaAndSak(const std::optional<Atqa> &givenAtqa, const std::optional<std::uint8_t> &givenSak) {
    atqa = givenAtqa == AtqaInBlock0() ? std::nullopt : givenAtqa;
    sak = givenSak == SakInBlock0() ? std::nullopt : givenSak;
}

QJsonObject CardDump::ToJson() const {
    QJsonArray blockTexts;
    for (std::size_t block = 0; block < blocks.size(); ++block)
        blockTexts.append(BlockText(*this, block));
    QJsonObject object{{QStringLiteral("format"), QLatin1String(FormatName)},
                       {QStringLiteral("version"), FormatVersion},
                       {SerialKey, HexValue(serial)},
                       {KeyTypeKey, keyType == Card14443::KeyTypeA ? "a" : "b"},
                       {BlockSizeKey, static_cast<int>(Card14443::BlockSize)},
                       {BlockCountKey, static_cast<int>(Card14443::BlockCount)},
                       {BlocksKey, blockTexts}};
    // Left out rather than written as null when unset, because OptionalBytesField takes only an
    // absent field as none.
    if (atqa)
        object.insert(AtqaKey, HexValue(*atqa));
    if (sak)
        object.insert(SakKey, HexValue(std::span(&*sak, 1)));
    return object;
}

CardDump CardDump::FromJson(const QByteArray &text) {
    const QJsonObject object = DumpObject(text);
    CheckFormat(object, FormatName, FormatVersion);

    CardDump dump;
    dump.serial = SerialField(object.value(SerialKey));
    dump.keyType = KeyTypeField(object.value(KeyTypeKey));
    // A missing or non-numeric field reads as 0 and so fails here too.
    if (object.value(BlockSizeKey).toInt() != static_cast<int>(Card14443::BlockSize) ||
        object.value(BlockCountKey).toInt() != static_cast<int>(Card14443::BlockCount))
        Malformed(QStringLiteral("a card dump holds %1 blocks of %2 bytes")
                      .arg(Card14443::BlockCount)
                      .arg(Card14443::BlockSize));
    const QJsonArray blocks = object.value(BlocksKey).toArray();
    // Also catches a "blocks" that is missing or no array, which reads as an empty one. Past this
    // check each index fits dump.blocks.
    if (static_cast<std::size_t>(blocks.size()) != Card14443::BlockCount)
        Malformed(QStringLiteral("\"blocks\" holds %1 blocks, not %2").arg(blocks.size()).arg(Card14443::BlockCount));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // The block stays without a value, which is how the dump marks it unknown.
        if (blocks[i].isNull())
            continue;
        const auto block = static_cast<std::size_t>(i);
        QJsonValue text = blocks[i];
        // All of key A's digits must be question marks; a partly marked key is left as it is for
        // HexField to judge.
        if (Card14443::IsTrailer(block) && text.toString().mid(KeyADigit, UnknownKeyA.size()) == UnknownKeyA) {
            dump.keyAUnknown[Card14443::SectorOf(block)] = true;
            // Zeros stand in so that the rest of the trailer can be read as hexadecimal; the flag
            // set above tells them from a real key of zeros.
            text = text.toString().replace(KeyADigit, UnknownKeyA.size(), QString(UnknownKeyA.size(), u'0'));
        }
        const auto bytes = HexField(text, QStringLiteral("blocks[%1]").arg(i), Card14443::BlockSize);
        dump.blocks[block] = ExactBytes<Card14443::BlockSize>(bytes);
    }
    // Taken as the file gives them, without the comparison with block 0 that TakeAtqaAndSak makes.
    dump.atqa = OptionalBytesField<AtqaSize>(object, AtqaKey);
    if (const auto sak = OptionalBytesField<1>(object, SakKey))
        dump.sak = sak->front();
    return dump;
}
