#pragma once

#include "protocol/CommandSet.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A whole sector card as card-dump writes it. A block the key did not open is unknown, never zeros.
struct CardDump {
    static constexpr const char *FormatName = "quorvan-card-dump";
    static constexpr int FormatVersion = 1;
    static constexpr std::size_t AtqaSize = Card14443::AtqaSize;
    using Atqa = std::array<std::uint8_t, AtqaSize>; // in the order the card sends it, low byte first

    std::vector<std::uint8_t> serial;
    // Held only where block 0 does not already say them: see AtqaInBlock0().
    std::optional<Atqa> atqa;
    std::optional<std::uint8_t> sak;
    std::uint8_t keyType = Card14443::KeyTypeA; // the key the blocks were read with
    std::vector<std::optional<Card14443::Block>> blocks =
        std::vector<std::optional<Card14443::Block>>(Card14443::BlockCount);
    // No card gives key A out (a trailer reads zeros there), so a dump knows a sector's key A only where it was the
    // key the blocks were read with. Where it is unknown, the trailer holds zeros in its place.
    std::array<bool, Card14443::Sectors> keyAUnknown{};

    std::size_t UnknownBlocks() const;
    std::vector<std::size_t> UnknownBlockNumbers() const;
    // Throws DumpError naming the unknown blocks, which the format named cannot hold.
    void RequireAllKnown(const QString &format) const;
    // The same dump with every unknown block made of the byte; a trailer made so has key A unknown.
    CardDump Filled(std::uint8_t byte) const;

    // The sectors whose trailer is known but not its key A.
    std::vector<std::size_t> SectorsWithKeyAUnknown() const;
    // Takes a key A of all zeros as unknown: dumps written before key A was kept hold zeros there, and so do the
    // formats that cannot say unknown.
    void ForgetZeroKeysA();

    // What the maker's block says after a 4-byte serial and its check byte: the SAK, then the ATQA.
    std::optional<Atqa> AtqaInBlock0() const;
    std::optional<std::uint8_t> SakInBlock0() const;
    // The ATQA and SAK held, or else those of block 0.
    std::optional<Atqa> KnownAtqa() const { return atqa ? atqa : AtqaInBlock0(); }
    std::optional<std::uint8_t> KnownSak() const { return sak ? sak : SakInBlock0(); }
    // Keeps the ATQA and SAK a file gives only where block 0 does not already say the same.
    void TakeAtqaAndSak(const std::optional<Atqa> &givenAtqa, const std::optional<std::uint8_t> &givenSak);

    bool operator==(const CardDump &) const = default;

    QJsonObject ToJson() const;
    // Throws DumpError naming what is wrong.
    static CardDump FromJson(const QByteArray &text);
};
