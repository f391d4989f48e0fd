/*
 * Formats one trace line for each request sent, reply completed or run of bytes dropped. Sent,
 * Received and Dropped each choose the wording after the bar and pass it to Line, which lays out
 * time, direction and wire bytes alike for all three. The functions keep no state, so the time and
 * the bytes must come from the caller.
 */
#include "link/FrameTrace.h"

#include "protocol/CommandTable.h"

#include <QByteArray>

namespace FrameTrace {
namespace {
// Six decimals and the point leave five places for whole seconds, so the columns line up as far as
// 99999.999999; a longer time widens its line and is not cut.
constexpr int TimeWidth = 12;
constexpr int TimeDecimals = 6;
constexpr double MicrosecondsPerSecond = 1e6;

QString Hex(std::span<const std::uint8_t> bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toHex(' ')
            .toUpper());
}

QString HexByte(std::uint8_t b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QString Line(Clock at, const char *direction, std::span<const std::uint8_t> wire, const QString &meaning) {
    const QString time = QString::number(static_cast<double>(at.count()) / MicrosecondsPerSecond, 'f', TimeDecimals);
    return QStringLiteral("%1 %2 %3 | %4").arg(time, TimeWidth).arg(QLatin1String(direction), Hex(wire), meaning);
}

QString Command(std::uint8_t cmd) {
    const QString name = CommandName(cmd);
    return name.isEmpty() ? CommandCode(cmd) : CommandCode(cmd) + u' ' + name;
}

QString PayloadText(std::span<const std::uint8_t> payload) {
    return payload.empty() ? QStringLiteral("no payload") : QStringLiteral("payload ") + Hex(payload);
}
} // namespace

QString CommandName(std::uint8_t cmd) {
    const CommandTable::Entry *command = CommandTable::Find(cmd);
    if (command == nullptr)
        return {};
    return QString::fromLatin1(command->name.data(), static_cast<qsizetype>(command->name.size()));
}

QString CommandCode(std::uint8_t cmd) {
    return QString::fromStdString(CommandTable::CodeText(cmd));
}

QString Sent(Clock at, std::span<const std::uint8_t> wire, std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    // The payload is the one given to BoardLink::SendCmd, before stuffing, so it can be shorter
    // than its part of the wire bytes.
    return Line(at, "TX", wire, Command(cmd) + QStringLiteral(", ") + PayloadText(payload));
}

QString Received(Clock at, std::span<const std::uint8_t> wire, std::span<const std::uint8_t> frame,
                 const Reply &reply) {
    // The frame itself is checked because a damaged reply has the same status whichever fault it
    // had. After a checksum fault the command shown may itself be the corrupted byte.
    switch (CheckReplyFrame(frame)) {
    case FrameFault::Checksum:
        return Line(at, "RX", wire, Command(reply.cmd) + QStringLiteral(", dropped: checksum"));
    case FrameFault::Length:
        return Line(at, "RX", wire, QStringLiteral("dropped: length"));
    case FrameFault::None:
        break;
    }
    return Line(
        at, "RX", wire,
        QStringLiteral("%1, status %2, %3").arg(Command(reply.cmd), HexByte(reply.status), PayloadText(reply.payload)));
}

QString Dropped(Clock at, std::span<const std::uint8_t> wire, ReceiveObserver::Dropped why) {
    switch (why) {
    case ReceiveObserver::Dropped::OutsideFrame:
        return Line(at, "RX", wire, QStringLiteral("dropped: bytes outside any frame"));
    case ReceiveObserver::Dropped::Restarted:
        return Line(at, "RX", wire, QStringLiteral("dropped: unfinished frame, a new one began"));
    case ReceiveObserver::Dropped::Discarded:
        return Line(at, "RX", wire, QStringLiteral("dropped: unfinished frame nobody waited for"));
    case ReceiveObserver::Dropped::Overflow:
        return Line(at, "RX", wire, QStringLiteral("dropped: length, the frame overflowed the receive buffer"));
    }
    // Reached only by a value that is none of the cases above.
    return {};
}
} // namespace FrameTrace
