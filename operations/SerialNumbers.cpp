/*
 * Hands out the serial numbers of a run and turns each into its eight-digit text and four bytes.
 * Numbers given back go out before `next` moves on. The text is the common form: the bytes are
 * made from it, and a log's text is read back into a number.
 */
#include "operations/SerialNumbers.h"

#include <algorithm>

namespace {
constexpr int Digits = 2 * static_cast<int>(Tag15693::BlockSize);
constexpr std::uint64_t LargestHex = 0xFFFFFFFF;
constexpr std::uint64_t LargestDecimal = 99999999;
} // namespace

SerialNumbers::SerialNumbers(std::optional<std::size_t> block, std::uint64_t start, std::uint64_t step, Format format)
    : block(block), next(start), step(step), format(format) {}

void SerialNumbers::ContinueAfter(std::uint64_t used) {
    // A number below `next` changes nothing, so numbers may come in any order: with next 5 and
    // step 1, 7 makes it 8, and 6 then leaves it.
    if (used >= next)
        next = used + step;
}

bool SerialNumbers::Serve(int tags) const {
    const std::uint64_t needed = std::max(tags, 1);
    // The first test keeps the unsigned subtraction from wrapping; `step` must not be 0. In
    // decimal from 99999990 by 4, 9 / 4 is 2, enough for three tags.
    return next <= Largest() && (Largest() - next) / step >= needed - 1;
}

std::uint64_t SerialNumbers::Take() {
    if (givenBack.empty()) {
        const std::uint64_t number = next;
        next += step;
        return number;
    }
    return givenBack.extract(givenBack.begin()).value();
}

Tag15693::Block SerialNumbers::Bytes(std::uint64_t number) const {
    // Both forms are the eight digits of the text, read as hexadecimal, first byte most significant.
    const std::uint32_t digits = Text(number).toUInt(nullptr, 16);
    Tag15693::Block bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(digits >> (8 * (bytes.size() - 1 - i)));
    return bytes;
}

QString SerialNumbers::Text(std::uint64_t number) const {
    return QStringLiteral("%1").arg(number, Digits, format == Format::Hex ? 16 : 10, QLatin1Char('0')).toUpper();
}

QString SerialNumbers::FormatName(Format format) {
    return FormatNames()[static_cast<qsizetype>(format)];
}

QStringList SerialNumbers::FormatNames() {
    return {QStringLiteral("hex"), QStringLiteral("dec")};
}

std::uint64_t SerialNumbers::Largest() const {
    return format == Format::Hex ? LargestHex : LargestDecimal;
}

std::optional<std::uint64_t> SerialNumbers::Number(const QString &text) const {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, format == Format::Hex ? 16 : 10);
    // The length test asks for the leading zeros too: "00001023" is taken, "1023" is not.
    if (!ok || text.size() != Digits || value > Largest())
        return std::nullopt;
    return value;
}
