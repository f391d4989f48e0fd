#pragma once

#include "operations/RestoreReport.h"
#include "protocol/CommandSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Session;

// Card blocks written and read back, for the commands that write many.
namespace CardAccess {
// Reads blocks of one card (A2), and asks for the card's serial number (A1) again before the first block of every
// sector after the first, and whenever told to, so that the blocks read are that card's. The card commands carry no
// identifier: a card swapped for another between two requests would give its blocks without a word.
class CardReader {
public:
    // `serial` is the card's serial number as just read, before any block is read.
    CardReader(Session &session, std::vector<std::uint8_t> serial);

    // The block's 16 bytes, read as `request` says; nothing when the card refuses them. Throws as Confirm() does, and
    // whatever the session throws.
    std::optional<Card14443::Block> Read(const CardBlockRead &request);
    // Throws CliError 1, with "cardChanged" in its details, when the card in the field is no longer the one named: the
    // blocks read since it was last seen may then be another card's.
    void Confirm();

private:
    Session &session;
    std::vector<std::uint8_t> serial;
    std::vector<std::size_t> sinceSeen; // the blocks read since the card was last seen
};

// Writes blocks to one card, each (A3) read back (A2), and counts a block verified on that card only once the card's
// serial number (A1), read again after the block was read back, is still the one read before it was written. The card
// commands carry no identifier: a card swapped for another between two requests would take the writes that follow
// without a word. So the serial number is asked for before the first block of every sector after the first and once
// more at the end.
class CardWriter {
public:
    // `serial` is the card's serial number as just read, before any block is written. `progress` receives each block
    // once the board acknowledged its write, or once its request went out without a good reply (SendWrite), and in
    // `verified` once it counts as verified on that card; `progressed`, when given, is told each time it grows. A
    // trailer is read back with the key it sets, and compared without key A, which no card gives out.
    CardWriter(
        Session &session, CardBlockRead access, std::vector<std::uint8_t> serial, WriteProgress &progress,
        std::function<void()> progressed = [] {});

    // Writes `blocks` in their order, each with the `content` given for it, a stop asked for by Ctrl+C coming only
    // between two of them, and asks for the serial number once more at the end, so that the last blocks count.
    // Throws CliError: 1 when the card in the field is no longer the one named, with "cardChanged" in its details
    // (the serial number before and after, or null when no card answered, and the blocks written to one of the two),
    // or when a block reads back different or the board refuses it on the same card (the serial number is read
    // then, to tell the two apart); whatever the session throws. Any error but a card swap seen says the blocks
    // written since the card was last seen, with "unconfirmed" in its details: no card was seen after them.
    void WriteAll(const std::vector<std::size_t> &blocks, const std::function<Card14443::Block(std::size_t)> &content);

    // The blocks written since the card was last seen, the one being written included: any of them may be on the
    // card named, on another, or not written at all.
    const std::vector<std::size_t> &Unconfirmed() const { return unconfirmed; }

private:
    void Write(std::size_t block, const Card14443::Block &data);
    void Finish();
    // Throws when the card in the field is not the one named; else the blocks written since count as verified.
    void ConfirmCard();
    void CountVerified();
    void TellUnconfirmed(CliError &error) const;

    Session &session;
    CardBlockRead access;
    std::vector<std::uint8_t> serial;
    WriteProgress &progress;
    std::function<void()> progressed;
    std::vector<std::size_t> unconfirmed;
};
} // namespace CardAccess
