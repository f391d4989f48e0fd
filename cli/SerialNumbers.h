#pragma once

#include "protocol/CommandSet.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

struct CommandCall;

// The serial numbers a programming run writes, one a tag, into one block of 4 bytes: as a number of 32 bits,
// first byte most significant (hex: 1023 is 00 00 03 FF), or as eight decimal digits two a byte, right-aligned
// (dec: 1023 is 00 00 10 23). Either way a hex dump of the block reads as the number's text.
class SerialNumbers {
public:
    enum class Format { Hex, Decimal };
    static constexpr Format DefaultFormat = Format::Hex;
    static constexpr std::uint64_t DefaultStep = 1;

    // The name --serial-format takes for the format, and the names of all, in the order of Format.
    static QString FormatName(Format format);
    static QStringList FormatNames();

    // The numbers --serial-block, --serial-start, --serial-step and --serial-format ask for; nothing without
    // --serial-block. The block must be one of the template's. Throws CliError (exit 2).
    static std::optional<SerialNumbers> FromCall(const CommandCall &call, std::size_t templateBlocks);

    std::size_t Block() const { return block; }
    // Whether a number is left to take: one given back, or the next that still fits in the block.
    bool Available() const { return !givenBack.empty() || next <= Largest(); }
    // Refuses a run whose tags the numbers left cannot serve: `tags` of them, or at least one when it is 0.
    // Throws CliError (exit 2).
    void RequireFor(int tags) const;
    // The number for a tag about to be programmed, which no other tag holds: the smallest given back, or the next.
    // Only when Available().
    std::uint64_t Take();
    // A number whose block was never sent to its tag is left for the next tag.
    void GiveBack(std::uint64_t number) { givenBack.insert(number); }
    // Goes on after the numbers given, as a log written earlier holds them, when they reach the next one.
    // Throws CliError (exit 2) for a text that is no number of this format.
    void ContinueAfter(const QStringList &used);
    // The number of a text as the log writes it. Throws CliError (exit 2) for a text that is no number of this format.
    std::uint64_t Number(const QString &text) const;

    // The number as the block holds it, and as reports and the log show it: eight digits.
    Tag15693::Block Bytes(std::uint64_t number) const;
    QString Text(std::uint64_t number) const;

private:
    SerialNumbers(std::size_t block, std::uint64_t start, std::uint64_t step, Format format);
    std::uint64_t Largest() const;
    std::optional<std::uint64_t> Parse(const QString &text) const;

    std::size_t block;
    std::uint64_t next; // the next never taken
    std::uint64_t step;
    std::set<std::uint64_t> givenBack;
    Format format;
};
