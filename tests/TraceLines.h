#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <vector>

// One line of a frame trace, taken apart: "    0.012345 TX 02 10 02 A4 10 02 03 | A4 tag serial, no payload".
struct TraceLine {
    double seconds;
    QString direction;
    QByteArray wire;
    QString meaning;
};

inline std::vector<TraceLine> ParseTrace(const QString &text) {
    static const QRegularExpression line(QStringLiteral(R"(^ *(\d+\.\d{6}) (TX|RX) ([0-9A-F ]+) \| (.+)$)"));
    std::vector<TraceLine> lines;
    for (const QString &row : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(row);
        if (!match.hasMatch())
            qFatal("not a trace line: %s", qPrintable(row));
        lines.push_back({match.captured(1).toDouble(), match.captured(2),
                         QByteArray::fromHex(match.captured(3).toLatin1()), match.captured(4)});
    }
    return lines;
}

// The wire bytes of every line in one direction, "TX" or "RX", in order.
inline QByteArray WireOf(const std::vector<TraceLine> &lines, const QString &direction) {
    QByteArray wire;
    for (const TraceLine &entry : lines)
        if (entry.direction == direction)
            wire += entry.wire;
    return wire;
}
