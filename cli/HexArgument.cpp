#include "cli/HexArgument.h"

#include "cli/ExitCodes.h"
#include "protocol/CommandSet.h"
#include "protocol/HexBytes.h"

#include <QRegularExpression>

std::vector<std::uint8_t> HexArgument(const QString &what, const QString &text) {
    std::vector<std::uint8_t> bytes;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &group : text.split(blanks, Qt::SkipEmptyParts)) {
        const auto part = BytesFromHex(group.toStdString());
        if (!part)
            BadInput(QStringLiteral("%1 must be hexadecimal digits in pairs, not '%2'").arg(what, text));
        bytes.insert(bytes.end(), part->begin(), part->end());
    }
    return bytes;
}

template <std::size_t N> std::array<std::uint8_t, N> HexArgument(const QString &what, const QString &text) {
    const auto bytes = ExactBytes<N>(HexArgument(what, text));
    if (!bytes)
        BadInput(QStringLiteral("%1 must be %2 hexadecimal digits, not '%3'").arg(what).arg(2 * N).arg(text));
    return *bytes;
}

template std::array<std::uint8_t, Tag15693::UidSize> HexArgument(const QString &, const QString &);
template std::array<std::uint8_t, Tag15693::BlockSize> HexArgument(const QString &, const QString &);
template std::array<std::uint8_t, Card14443::KeySize> HexArgument(const QString &, const QString &);
template std::array<std::uint8_t, Card14443::BlockSize> HexArgument(const QString &, const QString &);

int NumberArgument(const QString &what, const QString &text, int minimum, int maximum) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        BadInput(QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'")
                     .arg(what)
                     .arg(minimum)
                     .arg(maximum)
                     .arg(text));
    return value;
}

QString HexText(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(HexDigits(bytes));
}
