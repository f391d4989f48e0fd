#pragma once

#include "protocol/CommandCodes.h"
#include "protocol/FrameDecoder.h"
#include "protocol/ReplyEncoder.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QtTest>

#include <cstdint>
#include <span>
#include <vector>

// Bytes written as hexadecimal text, blanks allowed: Bytes("02 0D A4").
inline std::vector<std::uint8_t> Bytes(const char *hex) {
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}

inline std::span<const std::uint8_t> AsSpan(const QByteArray &bytes) {
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

inline QByteArray AsByteArray(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// Bytes as capital hexadecimal text, blank separated, so that a failed comparison shows them readably.
inline QByteArray Hex(std::span<const std::uint8_t> bytes) {
    return AsByteArray(bytes).toHex(' ').toUpper();
}

// The reply frame a board sends.
inline QByteArray EncodeReply(const Reply &reply) {
    return AsByteArray(BuildReply(reply.cmd, reply.status, reply.payload));
}

// Lets QCOMPARE show replies as "A4/00: 00 00 78".
inline char *toString(const Reply &reply) {
    const QByteArray text = QByteArray(1, char(reply.cmd)).toHex().toUpper() + '/' +
                            QByteArray(1, char(reply.status)).toHex().toUpper() + ": " + Hex(reply.payload);
    return qstrdup(text.constData());
}

Q_DECLARE_METATYPE(Reply)
