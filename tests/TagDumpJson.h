#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A tag dump in our JSON format: the tag `uid`, `blockCount` blocks of `blockSize` bytes that start with the bytes
// of `head` (hexadecimal) and are zero after it.
inline QByteArray TagDumpWith(const QString &uid, const QString &head, int blockCount, int blockSize = 4) {
    QByteArray memory = QByteArray::fromHex(head.toLatin1());
    memory.resize(blockCount * blockSize, '\0');
    QJsonArray blocks;
    for (int i = 0; i < blockCount; ++i)
        blocks.append(QString::fromLatin1(memory.mid(i * blockSize, blockSize).toHex().toUpper()));
    return QJsonDocument(QJsonObject{{"format", "quorvan-tag-dump"},
                                     {"version", 1},
                                     {"uid", uid},
                                     {"dsfid", "00"},
                                     {"afi", "00"},
                                     {"icReference", "01"},
                                     {"blockSize", blockSize},
                                     {"blockCount", blockCount},
                                     {"blocks", blocks}})
        .toJson();
}
