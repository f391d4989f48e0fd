/*
 * Turns the text of a trace into frames and sums their bytes. The first bar splits each line: the
 * left side gives the time, the direction and the byte count, the right side the command and
 * status. Lines of another shape are dropped without an error.
 */
#include "TraceFrames.h"

#include <QRegularExpression>
#include <QTextStream>

#include <numeric>

namespace {
const QString Sent = QStringLiteral("TX");
const QString Received = QStringLiteral("RX");
const QString Separator = QStringLiteral("|");
constexpr int HexBase = 16;

// The command code the meaning starts with, such as "A4" in "A4 tag serial, no payload".
std::optional<std::uint8_t> CommandOf(const QString &meaning) {
    // The word boundary keeps a longer word, such as "A4F", from passing for the code A4.
    static const QRegularExpression command(QStringLiteral("^([0-9A-F]{2})\\b"));
    const QRegularExpressionMatch match = command.match(meaning);
    if (!match.hasMatch())
        return std::nullopt;
    return static_cast<std::uint8_t>(match.captured(1).toUInt(nullptr, HexBase));
}

// Finds the status anywhere in the meaning, so ", status 00, payload" gives 0; a meaning without
// one, such as a request's, gives none.
std::optional<std::uint8_t> StatusOf(const QString &meaning) {
    static const QRegularExpression status(QStringLiteral(", status ([0-9A-F]{2})\\b"));
    const QRegularExpressionMatch match = status.match(meaning);
    if (!match.hasMatch())
        return std::nullopt;
    return static_cast<std::uint8_t>(match.captured(1).toUInt(nullptr, HexBase));
}
} // namespace

std::vector<TracedFrame> ReadTraceFrames(const QByteArray &trace) {
    std::vector<TracedFrame> frames;
    QTextStream lines(trace);
    QString line;
    while (lines.readLineInto(&line)) {
        const QStringList words = line.section(Separator, 0, 0).split(u' ', Qt::SkipEmptyParts);
        // A frame needs at least a time, a direction and one byte.
        if (words.size() < 3 || (words[1] != Sent && words[1] != Received))
            continue;
        const QString meaning = line.section(Separator, 1).trimmed();
        // The words left of the bar, less time and direction, are the bytes: "0.012345 TX 02 10 02
        // A4 A6 03" has 8 words, so 6 bytes.
        frames.push_back({.seconds = words[0].toDouble(),
                          .sent = words[1] == Sent,
                          .cmd = CommandOf(meaning),
                          .status = StatusOf(meaning),
                          .wireBytes = static_cast<std::size_t>(words.size() - 2)});
    }
    return frames;
}

std::size_t WireBytesOf(const std::vector<TracedFrame> &frames) {
    return std::accumulate(frames.begin(), frames.end(), std::size_t{0},
                           [](std::size_t sum, const TracedFrame &frame) { return sum + frame.wireBytes; });
}
