#include "dumps/CardDump.h"

#include "dumps/JsonFields.h"

#include <QJsonArray>

#include <algorithm>

namespace {
const QString SerialKey = QStringLiteral("serial");
const QString KeyTypeKey = QStringLiteral("keyType");
const QString BlockSizeKey = QStringLiteral("blockSize");
const QString BlockCountKey = QStringLiteral("blockCount");
const QString BlocksKey = QStringLiteral("blocks");
constexpr std::size_t MaxSerialSize = 10; // the longest ISO14443 identifier

std::vector<std::uint8_t> SerialField(const QJsonValue &value) {
    const QString text = value.toString();
    const std::size_t size = static_cast<std::size_t>(text.size()) / 2;
    if (size == 0 || size > MaxSerialSize)
        Malformed(QStringLiteral("\"serial\" must be a string of 2 to %1 hexadecimal digits").arg(2 * MaxSerialSize));
    return HexField(value, SerialKey, size);
}

std::uint8_t KeyTypeField(const QJsonValue &value) {
    if (value == QLatin1String("a"))
        return Card14443::KeyTypeA;
    if (value == QLatin1String("b"))
        return Card14443::KeyTypeB;
    Malformed(QStringLiteral("\"keyType\" must be \"a\" or \"b\""));
}
} // namespace

std::size_t CardDump::UnknownBlocks() const {
    return static_cast<std::size_t>(std::ranges::count_if(blocks, [](const auto &block) { return !block; }));
}

QJsonObject CardDump::ToJson() const {
    QJsonArray blockTexts;
    for (const auto &block : blocks)
        blockTexts.append(block ? QJsonValue(HexValue(*block)) : QJsonValue(QJsonValue::Null));
    return {{QStringLiteral("format"), QLatin1String(FormatName)},
            {QStringLiteral("version"), FormatVersion},
            {SerialKey, HexValue(serial)},
            {KeyTypeKey, keyType == Card14443::KeyTypeA ? "a" : "b"},
            {BlockSizeKey, static_cast<int>(Card14443::BlockSize)},
            {BlockCountKey, static_cast<int>(Card14443::BlockCount)},
            {BlocksKey, blockTexts}};
}

CardDump CardDump::FromJson(const QByteArray &text) {
    const QJsonObject object = DumpObject(text);
    CheckFormat(object, FormatName, FormatVersion);

    CardDump dump;
    dump.serial = SerialField(object.value(SerialKey));
    dump.keyType = KeyTypeField(object.value(KeyTypeKey));
    if (object.value(BlockSizeKey).toInt() != static_cast<int>(Card14443::BlockSize) ||
        object.value(BlockCountKey).toInt() != static_cast<int>(Card14443::BlockCount))
        Malformed(QStringLiteral("a card dump holds %1 blocks of %2 bytes")
                      .arg(Card14443::BlockCount)
                      .arg(Card14443::BlockSize));
    const QJsonArray blocks = object.value(BlocksKey).toArray();
    if (static_cast<std::size_t>(blocks.size()) != Card14443::BlockCount)
        Malformed(QStringLiteral("\"blocks\" holds %1 blocks, not %2").arg(blocks.size()).arg(Card14443::BlockCount));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].isNull())
            continue;
        const auto bytes = HexField(blocks[i], QStringLiteral("blocks[%1]").arg(i), Card14443::BlockSize);
        dump.blocks[static_cast<std::size_t>(i)] = ExactBytes<Card14443::BlockSize>(bytes);
    }
    return dump;
}
