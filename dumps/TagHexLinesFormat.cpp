/*
 * Converts a tag's blocks to lines of hexadecimal text and back, refusing a line unless it holds
 * exactly one block.
 */
#include "dumps/TagHexLinesFormat.h"

#include "dumps/JsonFields.h"
#include "protocol/HexBytes.h"

namespace TagHexLinesFormat {
TagDump Read(const QByteArray &text) {
    QByteArray bin;
    // Trimming first drops the newline that Write puts after the last block; a blank line between
    // blocks, or an empty text, still fails the size check below.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto bytes = BytesFromHex(lines[i].trimmed().toStdString());
        if (!bytes || bytes->size() != Tag15693::BlockSize)
            Malformed(QStringLiteral("line %1 must be %2 hexadecimal digits").arg(i + 1).arg(2 * Tag15693::BlockSize));
        bin.append(reinterpret_cast<const char *>(bytes->data()), static_cast<qsizetype>(bytes->size()));
    }
    return TagDump::FromBin(bin);
}

QByteArray Write(const TagDump &dump) {
    QByteArray text;
    for (const auto &block : dump.blocks)
        text += HexValue(block).toLatin1() + '\n';
    return text;
}
} // namespace TagHexLinesFormat
