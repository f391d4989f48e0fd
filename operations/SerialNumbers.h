#pragma once

#include "protocol/CommandSet.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

// The serial numbers a programming run writes, one a tag, into one block of 4 bytes: as a number of 32 bits,
// first byte most significant (hex: 1023 is 00 00 03 FF), or as eight decimal digits two a byte, right-aligned
// (dec: 1023 is 00 00 10 23). Either way a hex dump of the block reads as the number's text.
class SerialNumbers {
public:
    enum class Format { Hex, Decimal };
    static constexpr Format DefaultFormat = Format::Hex;
    static constexpr std::uint64_t DefaultStep = 1;

    // The format's name, as the program takes and shows it, and the names of all, in the order of Format.
    static QString FormatName(Format format);
    static QStringList FormatNames();

    // From `start` on, `step` apart, in the block given of the template, if any (a message may take them alone); the
    // numbers must fit the format (Largest).
    SerialNumbers(std::optional<std::size_t> block, std::uint64_t start, std::uint64_t step, Format format);

    std::optional<std::size_t> Block() const { return block; }
    std::uint64_t Next() const { return next; }
    std::uint64_t Step() const { return step; }
    Format NumberFormat() const { return format; }
    // The largest number the format writes in four bytes.
    std::uint64_t Largest() const;
    // Whether a number is left to take: one given back, or the next that still fits in the block.
    bool Available() const { return !givenBack.empty() || next <= Largest(); }
    // Whether the numbers left serve `tags` tags, or at least one when it is 0.
    bool Serve(int tags) const;
    // The number for a tag about to be programmed, which no other tag holds: the smallest given back, or the next.
    // Only when Available().
    std::uint64_t Take();
    // A number whose block was never sent to its tag is left for the next tag.
    void GiveBack(std::uint64_t number) { givenBack.insert(number); }
    // Goes on after a number a log written earlier holds, when it reaches the next one.
    void ContinueAfter(std::uint64_t used);
    // The number of a text as the log writes it; nothing for a text that is no number of this format.
    std::optional<std::uint64_t> Number(const QString &text) const;

    // The number as the block holds it, and as reports and the log show it: eight digits.
    Tag15693::Block Bytes(std::uint64_t number) const;
    QString Text(std::uint64_t number) const;

private:
    std::optional<std::size_t> block;
    std::uint64_t next; // the next never taken
    std::uint64_t step;
    std::set<std::uint64_t> givenBack;
    Format format;
};
