/*
 * Turns the text of an argument into bytes or an integer and reports text it cannot take through
 * BadInput, which does not return. The variable-length HexArgument does the decoding, and the
 * fixed-size one calls it and then checks the byte count. The messages of both quote the text, so
 * KeyArgument first looks for every fault itself and only then hands the key on.
 */
#include "cli/parsing/HexArgument.h"

#include "operations/ExitCodes.h"
#include "protocol/CommandSet.h"
#include "protocol/HexBytes.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
const QRegularExpression &Blanks() {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return blanks;
}
} // namespace

// Each group between blanks must be whole bytes by itself: "e004 01" gives e0 04 01, while "e 004"
// fails at its first group. Empty or blank text gives no bytes and no error, so a caller that
// needs some must check.
std::vector<std::uint8_t> HexArgument(const QString &what, const QString &text) {
    std::vector<std::uint8_t> bytes;
    for (const QString &group : text.split(Blanks(), Qt::SkipEmptyParts)) {
        const auto part = BytesFromHex(group.toStdString());
        if (!part)
            BadInput(QStringLiteral("%1 must be hexadecimal digits in pairs, not '%2'").arg(what, text));
        bytes.insert(bytes.end(), part->begin(), part->end());
    }
    return bytes;
}

template <std::size_t N> std::array<std::uint8_t, N> HexArgument(const QString &what, const QString &text) {
    // N cannot be deduced from the arguments, so this call picks the variable-length overload and
    // does not recurse.
    const auto bytes = ExactBytes<N>(HexArgument(what, text));
    if (!bytes)
        BadInput(QStringLiteral("%1 must be %2 hexadecimal digits, not '%3'").arg(what).arg(2 * N).arg(text));
    return *bytes;
}

// The template's body is in this file, so a size another file uses must be listed here or the
// program does not link. No two of a list's sizes may be equal, as one instantiation cannot be
// given twice.
template std::array<std::uint8_t, Tag15693::UidSize> HexArgument(const QString &, const QString &);
template std::array<std::uint8_t, Tag15693::BlockSize> HexArgument(const QString &, const QString &);
template std::array<std::uint8_t, Card14443::KeySize> HexArgument(const QString &, const QString &);
template std::array<std::uint8_t, Card14443::BlockSize> HexArgument(const QString &, const QString &);
template std::array<std::uint8_t, 1> HexArgument(const QString &, const QString &);

namespace {
bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f');
}

// A blank as HexArgument splits at it.
bool IsBlank(QChar c) {
    return Blanks().match(QString(c)).hasMatch();
}

// What keeps the text from being a key, in words that do not give the key away; empty for a key.
QString KeyProblem(const QString &text) {
    const auto bad = std::ranges::find_if(text, [](QChar c) { return !IsHexDigit(c) && !IsBlank(c); });
    // Positions count from 1 for the reader: in "a0g1" the bad character is number 3.
    if (bad != text.end())
        return QStringLiteral("character %1 of %2 is not a hexadecimal digit")
            .arg(bad - text.begin() + 1)
            .arg(text.size());
    const auto digits = static_cast<std::size_t>(std::ranges::count_if(text, IsHexDigit));
    if (digits != 2 * Card14443::KeySize)
        return QStringLiteral("it has %1 hexadecimal digits").arg(digits);
    // The right number of digits can still be split wrongly: "abc def012345" has 12, but its
    // groups hold 3 and 9. HexArgument would refuse that and quote the key.
    const QStringList groups = text.split(Blanks(), Qt::SkipEmptyParts);
    if (!std::ranges::all_of(groups, [](const QString &group) { return group.size() % 2 == 0; }))
        return QStringLiteral("a blank splits a pair of digits");
    return {};
}
} // namespace

std::array<std::uint8_t, Card14443::KeySize> KeyArgument(const QString &what, const QString &text) {
    if (const QString problem = KeyProblem(text); !problem.isEmpty())
        BadInput(QStringLiteral("%1 must be %2 hexadecimal digits: %3 (the key itself is not shown)")
                     .arg(what)
                     .arg(2 * Card14443::KeySize)
                     .arg(problem));
    // KeyProblem must stay at least as strict as HexArgument, whose own errors would show the key.
    return HexArgument<Card14443::KeySize>(what, text);
}

int NumberArgument(const QString &what, const QString &text, int minimum, int maximum) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt clears ok for empty text, for text that is no decimal number and for one too large for
    // an int. Both limits are themselves accepted.
    if (!ok || value < minimum || value > maximum)
        BadInput(QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'")
                     .arg(what)
                     .arg(minimum)
                     .arg(maximum)
                     .arg(text));
    return value;
}
