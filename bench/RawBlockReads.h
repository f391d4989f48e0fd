#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The block read that the round-trip and batch figures are made of, and the raw loop's time for it: the
// request that reads the most blocks one reply frame can carry from the virtual board's tag, and the reply
// the board gives it.
namespace RawBlockReads {
// The most blocks one reply frame can carry: its LEN byte allows 252 payload bytes, 1 + 4 × 62 of them.
inline constexpr int BlocksPerRead = 62;

// The identifier of the virtual board's tag, which every read names.
std::vector<std::uint8_t> TagUid();

struct Exchange {
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
};

// The request that reads BlocksPerRead blocks from firstBlock on, and the board's reply to it, learned
// once through the raw loop, outside any timing.
Exchange Learn(const std::string &devicePath, std::uint8_t firstBlock);

// The time the raw loop takes for `reads` exchanges on a fresh opening of the device; throws when the last
// reply differs from the learned one.
double Seconds(const std::string &devicePath, const Exchange &exchange, int reads);
} // namespace RawBlockReads
