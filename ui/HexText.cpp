/*
 * Filters, pads, reads and shows the text of hexadecimal fields. PairsToBytes insists on complete
 * pairs, so a text that may be short goes through PadZero to 2 * count characters first.
 */
#include "ui/HexText.h"

#include "protocol/HexBytes.h"

namespace {
constexpr char16_t Backspace = 8;
constexpr char16_t Tab = 9;
} // namespace

HexConversionError::HexConversionError(const QString &pair)
    : std::runtime_error(QStringLiteral("'$%1' is not a valid integer value").arg(pair).toStdString()) {}

QChar FilterHexKey(QChar typed) {
    if (typed >= u'a' && typed <= u'f')
        typed = typed.toUpper();
    const bool kept =
        typed == Backspace || typed == Tab || (typed >= u'0' && typed <= u'9') || (typed >= u'A' && typed <= u'F');
    return kept ? typed : QChar(0);
}

QString PadZero(const QString &text, int length) {
    return text.size() >= length ? text : text + QString(length - text.size(), u'0');
}

std::vector<std::uint8_t> PairsToBytes(const QString &text, int count) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const QString pair = text.mid(2 * k, 2);
        // A pair cut short by the end of the text is refused like a wrong digit: "0A1" with count
        // 2 gives the byte 0A, then throws for "1". Characters past the count are ignored.
        const auto byte = pair.size() == 2 ? ByteFromHexPair(pair[0].toLatin1(), pair[1].toLatin1()) : std::nullopt;
        if (!byte)
            throw HexConversionError(pair);
        bytes.push_back(*byte);
    }
    return bytes;
}

QString HexRender(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(HexDigits(bytes));
}
