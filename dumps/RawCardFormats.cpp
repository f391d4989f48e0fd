/*
 * Reads and writes a sector card as nothing but its blocks, either as bytes or as lines of
 * hexadecimal. Both readers check the total size first, fill a full list of blocks and hand it to
 * one shared step that derives the serial from block 0. Both writers refuse a dump with unknown
 * blocks before they touch one.
 */
#include "dumps/RawCardFormats.h"

#include "dumps/JsonFields.h"
#include "protocol/HexBytes.h"

#include <QList>

namespace {
// A 4-byte serial is followed by its check byte.
std::vector<std::uint8_t> SerialInBlock0(const Card14443::Block &block) {
    // The check byte computed over the first four bytes decides the length: a match takes 4 bytes,
    // anything else takes 7.
    const bool checked =
        block[Card14443::CheckByteOffset] == Card14443::CheckByte(std::span(block).first<Card14443::ShortSerialSize>());
    const std::size_t size = checked ? Card14443::ShortSerialSize : Card14443::LongSerialSize;
    return {block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size)};
}

// Expects at least one block, since it reads the first, and no more than the dump has room for;
// both callers pass exactly the card's block count.
CardDump FromBlocks(const std::vector<Card14443::Block> &blocks) {
    CardDump dump;
    dump.serial = SerialInBlock0(blocks.front());
    std::ranges::copy(blocks, dump.blocks.begin());
    return dump;
}
} // namespace

namespace RawCardFormats {
CardDump FromImage(const QByteArray &bytes) {
    // Must precede the copying below, which reads the full image size whatever the array holds.
    if (static_cast<std::size_t>(bytes.size()) != ImageSize)
        Malformed(QStringLiteral("a raw card image holds %1 bytes, this one %2").arg(ImageSize).arg(bytes.size()));
    std::vector<Card14443::Block> blocks(Card14443::BlockCount);
    for (std::size_t block = 0; block < blocks.size(); ++block)
        std::copy_n(bytes.constData() + block * Card14443::BlockSize, Card14443::BlockSize, blocks[block].begin());
    return FromBlocks(blocks);
}

CardDump FromEml(const QByteArray &text) {
    QList<QByteArray> lines = text.split('\n');
    // A final newline leaves an empty piece after the split, so 64 ended lines give 65 pieces.
    // Only blank lines at the end are dropped; one in between still counts and is refused.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (static_cast<std::size_t>(lines.size()) != Card14443::BlockCount)
        Malformed(QStringLiteral("an .eml file holds %1 lines, one a block; this one %2")
                      .arg(Card14443::BlockCount)
                      .arg(lines.size()));
    std::vector<Card14443::Block> blocks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of Windows line ends.
        const auto bytes = BytesFromHex(lines[i].trimmed().toStdString());
        const auto block = bytes ? ExactBytes<Card14443::BlockSize>(*bytes) : std::nullopt;
        if (!block)
            Malformed(QStringLiteral("line %1 must be %2 hexadecimal digits").arg(i + 1).arg(2 * Card14443::BlockSize));
        blocks.push_back(*block);
    }
    return FromBlocks(blocks);
}

QByteArray ToImage(const CardDump &dump) {
    dump.RequireAllKnown(QStringLiteral("A raw card image"));
    QByteArray bytes;
    for (const auto &block : dump.blocks)
        bytes.append(reinterpret_cast<const char *>(block->data()), static_cast<qsizetype>(block->size()));
    return bytes;
}

QByteArray ToEml(const CardDump &dump) {
    dump.RequireAllKnown(QStringLiteral("An .eml file"));
    QByteArray text;
    // The last line ends in a newline too, which FromEml drops again.
    for (const auto &block : dump.blocks)
        text += HexValue(*block).toLatin1() + '\n';
    return text;
}
} // namespace RawCardFormats
