#include "cli/TagDump.h"

#include "cli/DuplicateMembers.h"
#include "cli/ExitCodes.h"
#include "cli/HexArgument.h"
#include "protocol/HexBytes.h"

#include <QJsonArray>
#include <QJsonDocument>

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

[[noreturn]] void Malformed(const QString &why) {
    BadInput(QStringLiteral("The dump file is not usable: %1").arg(why));
}

QJsonValue OptionalByte(const std::optional<std::uint8_t> &value) {
    return value ? QJsonValue(HexText(std::vector<std::uint8_t>{*value})) : QJsonValue(QJsonValue::Null);
}

std::vector<std::uint8_t> HexField(const QJsonValue &value, const QString &name, std::size_t size) {
    const auto bytes = value.isString() ? BytesFromHex(value.toString().toStdString()) : std::nullopt;
    if (!bytes || bytes->size() != size)
        Malformed(QStringLiteral("\"%1\" must be a string of %2 hexadecimal digits").arg(name).arg(2 * size));
    return *bytes;
}

std::optional<std::uint8_t> OptionalByteField(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return HexField(value, name, 1).front();
}

std::size_t CountField(const QJsonObject &object, const QString &name, std::size_t maximum) {
    const int value = object.value(name).toInt(-1);
    if (value < 1 || static_cast<std::size_t>(value) > maximum)
        Malformed(QStringLiteral("\"%1\" must be a whole number from 1 to %2").arg(name).arg(maximum));
    return static_cast<std::size_t>(value);
}
} // namespace

bool IsBinPath(const QString &path) {
    return path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive);
}

QJsonObject TagDump::ToJson() const {
    QJsonArray blockTexts;
    for (const auto &block : blocks)
        blockTexts.append(HexText(block));
    return {
        {FormatKey, QLatin1String(FormatName)},
        {VersionKey, FormatVersion},
        {UidKey, HexText(uid)},
        {DsfidKey, OptionalByte(dsfid)},
        {AfiKey, OptionalByte(afi)},
        {BlockSizeKey, static_cast<int>(blockSize)},
        {BlockCountKey, static_cast<int>(blocks.size())},
        {IcReferenceKey, OptionalByte(icReference)},
        {BlocksKey, blockTexts},
    };
}

QByteArray TagDump::ToBin() const {
    QByteArray bytes;
    for (const auto &block : blocks)
        bytes.append(reinterpret_cast<const char *>(block.data()), static_cast<qsizetype>(block.size()));
    return bytes;
}

TagDump TagDump::FromJson(const QByteArray &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject())
        Malformed(error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object"));
    if (const std::optional<QString> twice = FirstDuplicateMember(text))
        Malformed(QStringLiteral("\"%1\" appears twice in one object, so which one holds is not clear").arg(*twice));
    const QJsonObject object = document.object();
    if (object.value(FormatKey).toString() != QLatin1String(FormatName))
        Malformed(QStringLiteral("\"format\" is not \"%1\"").arg(QLatin1String(FormatName)));
    if (!object.value(VersionKey).isDouble())
        Malformed(QStringLiteral("\"version\" must be a number, such as %1").arg(FormatVersion));
    if (object.value(VersionKey).toInt(-1) != FormatVersion)
        Malformed(QStringLiteral("version %1 of the format is not known here")
                      .arg(object.value(VersionKey).toVariant().toString()));

    TagDump dump;
    dump.uid = *ExactBytes<Tag15693::UidSize>(HexField(object.value(UidKey), UidKey, Tag15693::UidSize));
    dump.dsfid = OptionalByteField(object, DsfidKey);
    dump.afi = OptionalByteField(object, AfiKey);
    dump.icReference = OptionalByteField(object, IcReferenceKey);
    dump.blockSize = CountField(object, BlockSizeKey, Tag15693::BlockSize * Tag15693::MaxBlocks);
    const std::size_t count = CountField(object, BlockCountKey, Tag15693::MaxBlocks);
    const QJsonArray blocks = object.value(BlocksKey).toArray();
    if (static_cast<std::size_t>(blocks.size()) != count)
        Malformed(QStringLiteral("\"blocks\" holds %1 blocks, \"blockCount\" says %2").arg(blocks.size()).arg(count));
    for (qsizetype i = 0; i < blocks.size(); ++i)
        dump.blocks.push_back(HexField(blocks[i], QStringLiteral("blocks[%1]").arg(i), dump.blockSize));
    return dump;
}

TagDump TagDump::FromBin(const QByteArray &bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size == 0 || size % Tag15693::BlockSize != 0 || size / Tag15693::BlockSize > Tag15693::MaxBlocks)
        Malformed(QStringLiteral("a .bin dump holds 1 to %1 blocks of %2 bytes, this one %3 bytes")
                      .arg(Tag15693::MaxBlocks)
                      .arg(Tag15693::BlockSize)
                      .arg(size));
    TagDump dump;
    dump.uidKnown = false;
    for (std::size_t at = 0; at < size; at += Tag15693::BlockSize)
        dump.blocks.emplace_back(bytes.begin() + static_cast<qsizetype>(at),
                                 bytes.begin() + static_cast<qsizetype>(at + Tag15693::BlockSize));
    return dump;
}
