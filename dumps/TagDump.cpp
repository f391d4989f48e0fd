/*
 * Turns a tag dump into the program's own JSON or into bare block bytes, and back. The JSON form
 * states the block size and count besides the blocks, and reading checks these against each other,
 * so a dump that is returned has blocks of one size. The bare form has no fields at all: reading
 * it assumes the default block size and marks the identifier unknown. Lock states travel in the
 * JSON form alone.
 */
#include "dumps/TagDump.h"

#include "dumps/JsonFields.h"

#include <QJsonArray>

namespace {
const QString FormatKey = QStringLiteral("format");
const QString VersionKey = QStringLiteral("version");
const QString UidKey = QStringLiteral("uid");
const QString DsfidKey = QStringLiteral("dsfid");
const QString AfiKey = QStringLiteral("afi");
const QString IcReferenceKey = QStringLiteral("icReference");
const QString BlockSizeKey = QStringLiteral("blockSize");
const QString BlockCountKey = QStringLiteral("blockCount");
const QString BlocksKey = QStringLiteral("blocks");
const QString LocksKey = QStringLiteral("locks");

// An unknown value is written as null, so the member is present in each file.
QJsonValue OptionalByte(const std::optional<std::uint8_t> &value) {
    return value ? QJsonValue(HexValue(std::span(&*value, 1))) : QJsonValue(QJsonValue::Null);
}

std::optional<std::uint8_t> OptionalByteField(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    // Null and a missing member both mean unknown; anything else must be two hexadecimal digits.
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return HexField(value, name, 1).front();
}

QJsonObject LocksJson(const TagLocks &locks) {
    return {{DsfidKey, locks.dsfid}, {AfiKey, locks.afi}, {BlocksKey, HexValue(locks.blocks)}};
}

std::optional<TagLocks> LocksField(const QJsonObject &object, std::size_t blockCount) {
    const QJsonValue value = object.value(LocksKey);
    // Only a missing member means that no locks were recorded. A null is refused below, unlike for
    // the optional bytes.
    if (value.isUndefined())
        return std::nullopt;
    const QJsonObject locks = value.toObject();
    // The flags must be real booleans: toBool would silently turn a 1 or a missing flag into
    // false.
    if (!value.isObject() || !locks.value(DsfidKey).isBool() || !locks.value(AfiKey).isBool())
        Malformed(QStringLiteral("\"locks\" must be an object with \"dsfid\" and \"afi\" true or false, and "
                                 "\"blocks\""));
    return TagLocks{locks.value(DsfidKey).toBool(), locks.value(AfiKey).toBool(),
                    HexField(locks.value(BlocksKey), QStringLiteral("locks.blocks"), blockCount)};
}
} // namespace

QJsonObject TagDump::ToJson() const {
    QJsonArray blockTexts;
    for (const auto &block : blocks)
        blockTexts.append(HexValue(block));
    QJsonObject object{
        {FormatKey, QLatin1String(FormatName)},
        {VersionKey, FormatVersion},
        {UidKey, HexValue(uid)},
        {DsfidKey, OptionalByte(dsfid)},
        {AfiKey, OptionalByte(afi)},
        {BlockSizeKey, static_cast<int>(blockSize)},
        {BlockCountKey, static_cast<int>(blocks.size())},
        {IcReferenceKey, OptionalByte(icReference)},
        {BlocksKey, blockTexts},
    };
    // Left out rather than written as null, which LocksField would refuse.
    if (locks)
        object.insert(LocksKey, LocksJson(*locks));
    return object;
}

QByteArray TagDump::ToBin() const {
    QByteArray bytes;
    for (const auto &block : blocks)
        bytes.append(reinterpret_cast<const char *>(block.data()), static_cast<qsizetype>(block.size()));
    return bytes;
}

TagDump TagDump::FromJson(const QByteArray &text) {
    const QJsonObject object = DumpObject(text);
    CheckFormat(object, FormatName, FormatVersion);

    TagDump dump;
    // HexField throws unless the size is exact, so the dereference has a value.
    dump.uid = *ExactBytes<Tag15693::UidSize>(HexField(object.value(UidKey), UidKey, Tag15693::UidSize));
    dump.dsfid = OptionalByteField(object, DsfidKey);
    dump.afi = OptionalByteField(object, AfiKey);
    dump.icReference = OptionalByteField(object, IcReferenceKey);
    dump.blockSize = CountField(object, BlockSizeKey, Tag15693::MaxBlockSize);
    const std::size_t count = CountField(object, BlockCountKey, Tag15693::MaxBlocks);
    // A missing or mistyped "blocks" becomes an empty array, which fails the comparison below
    // because the count is at least 1.
    const QJsonArray blocks = object.value(BlocksKey).toArray();
    if (static_cast<std::size_t>(blocks.size()) != count)
        Malformed(QStringLiteral("\"blocks\" holds %1 blocks, \"blockCount\" says %2").arg(blocks.size()).arg(count));
    // Each block must have exactly the stated size: with a block size of 4, 8 digits. The index in
    // the error counts from 0.
    for (qsizetype i = 0; i < blocks.size(); ++i)
        dump.blocks.push_back(HexField(blocks[i], QStringLiteral("blocks[%1]").arg(i), dump.blockSize));
    // Comes after the count is settled, since there must be one lock byte per block.
    dump.locks = LocksField(object, count);
    return dump;
}

TagDump TagDump::FromBin(const QByteArray &bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    // Zero needs its own test, because 0 is a multiple of any block size and would pass as a dump
    // without blocks.
    if (size == 0 || size % Tag15693::BlockSize != 0 || size / Tag15693::BlockSize > Tag15693::MaxBlocks)
        Malformed(QStringLiteral("a .bin dump holds 1 to %1 blocks of %2 bytes, this one %3 bytes")
                      .arg(Tag15693::MaxBlocks)
                      .arg(Tag15693::BlockSize)
                      .arg(size));
    TagDump dump;
    // The identifier stays all zeros, so this flag is what tells it from one that was read.
    dump.uidKnown = false;
    // The size is a multiple of the step, so the last block ends exactly at the end of the bytes.
    for (std::size_t at = 0; at < size; at += Tag15693::BlockSize)
        dump.blocks.emplace_back(bytes.begin() + static_cast<qsizetype>(at),
                                 bytes.begin() + static_cast<qsizetype>(at + Tag15693::BlockSize));
    return dump;
}
