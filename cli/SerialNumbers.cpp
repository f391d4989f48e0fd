#include "cli/SerialNumbers.h"

#include "cli/CommandCall.h"
#include "cli/HexArgument.h"
#include "cli/OptionNames.h"
#include "operations/ExitCodes.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {
constexpr int Digits = 2 * static_cast<int>(Tag15693::BlockSize);
constexpr std::uint64_t LargestHex = 0xFFFFFFFF;
constexpr std::uint64_t LargestDecimal = 99999999;

// The parser took only a format's name.
SerialNumbers::Format FormatOf(const CommandCall &call) {
    if (!call.Has(Opt::SerialFormat))
        return SerialNumbers::DefaultFormat;
    return static_cast<SerialNumbers::Format>(SerialNumbers::FormatNames().indexOf(call.Value(Opt::SerialFormat)));
}

std::uint64_t WholeNumber(const QString &option, const QString &text, std::uint64_t largest) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > largest)
        BadInput(
            QStringLiteral("--%1 must be a whole number from 0 to %2, not '%3'").arg(option).arg(largest).arg(text));
    return value;
}
} // namespace

SerialNumbers::SerialNumbers(std::size_t block, std::uint64_t start, std::uint64_t step, Format format)
    : block(block), next(start), step(step), format(format) {}

std::optional<SerialNumbers> SerialNumbers::FromCall(const CommandCall &call, std::size_t templateBlocks) {
    if (!call.Has(Opt::SerialBlock)) {
        for (const QLatin1String option : {Opt::SerialStart, Opt::SerialStep, Opt::SerialFormat})
            if (call.Has(option))
                BadInput(QStringLiteral("%1 needs %2").arg(Opt::Dashed(option), Opt::Dashed(Opt::SerialBlock)));
        return std::nullopt;
    }
    if (!call.Has(Opt::SerialStart))
        BadInput(QStringLiteral("%1 needs %2, the first serial number")
                     .arg(Opt::Dashed(Opt::SerialBlock), Opt::Dashed(Opt::SerialStart)));
    const int block = NumberArgument(Opt::Dashed(Opt::SerialBlock), call.Value(Opt::SerialBlock), 0,
                                     static_cast<int>(templateBlocks) - 1);
    const Format format = FormatOf(call);
    const SerialNumbers numbers(static_cast<std::size_t>(block), 0, 1, format);
    const std::uint64_t start = WholeNumber(Opt::SerialStart, call.Value(Opt::SerialStart), numbers.Largest());
    const std::uint64_t step = call.Has(Opt::SerialStep)
                                   ? WholeNumber(Opt::SerialStep, call.Value(Opt::SerialStep), numbers.Largest())
                                   : DefaultStep;
    if (step == 0)
        BadInput(QStringLiteral("%1 must be at least 1").arg(Opt::Dashed(Opt::SerialStep)));
    return SerialNumbers(static_cast<std::size_t>(block), start, step, format);
}

void SerialNumbers::ContinueAfter(const QStringList &used) {
    for (const QString &text : used)
        if (const std::uint64_t number = Number(text); number >= next)
            next = number + step;
}

std::uint64_t SerialNumbers::Number(const QString &text) const {
    const std::optional<std::uint64_t> number = Parse(text);
    if (!number)
        BadInput(QStringLiteral("The log holds serial number '%1', which is not %2 digits of %3 %4")
                     .arg(text)
                     .arg(Digits)
                     .arg(Opt::Dashed(Opt::SerialFormat), FormatName(format)));
    return *number;
}

void SerialNumbers::RequireFor(int tags) const {
    const std::uint64_t needed = std::max(tags, 1);
    if (next <= Largest() && (Largest() - next) / step >= needed - 1)
        return;
    BadInput(QStringLiteral("No serial number is left for %1 tag%2: from %3 on, %4 apart, they go beyond %5, the "
                            "largest %6 %7 writes")
                 .arg(needed)
                 .arg(needed == 1 ? QString() : QStringLiteral("s"))
                 .arg(Text(next))
                 .arg(step)
                 .arg(Text(Largest()), Opt::Dashed(Opt::SerialFormat), FormatName(format)));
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
    // Both forms are the eight digits of the text, read as hexadecimal.
    return HexArgument<Tag15693::BlockSize>(QStringLiteral("serial number"), Text(number));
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

std::optional<std::uint64_t> SerialNumbers::Parse(const QString &text) const {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, format == Format::Hex ? 16 : 10);
    if (!ok || text.size() != Digits || value > Largest())
        return std::nullopt;
    return value;
}
