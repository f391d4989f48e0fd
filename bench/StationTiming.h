#pragma once

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

// What the benches of quorvan-cli program and watch share: the poll interval they run with, the tags they
// put in the field, and the waits that let a tag arrive at any point of the poll cycle.
namespace StationTiming {
inline constexpr std::chrono::milliseconds PollInterval{200};
// How long the bench waits for a line that a tag's arrival or departure should bring.
inline constexpr std::chrono::milliseconds LineLimit{20000};
inline constexpr int UidDigits = 16;
inline constexpr int HexBase = 16;
// Identifiers whose bytes need no escaping in a frame, so that every tag takes the same wire time but for the
// odd checksum that needs it.
inline constexpr std::uint64_t FirstUid = 0xE004010000000041;

// The identifier of the nth tag (from 0), as the board and quorvan-cli write it.
inline QString TagUid(int n) {
    return QStringLiteral("%1")
        .arg(FirstUid + static_cast<std::uint64_t>(n), UidDigits, HexBase, QLatin1Char('0'))
        .toUpper();
}

inline double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Waits that put the tags' arrivals evenly over one poll interval: (i + ½) × interval / count for each i below
// count, shuffled the same way on every run, so that the median stands for an arrival at any point of the cycle.
inline std::vector<std::chrono::milliseconds> SpreadOverInterval(int count) {
    std::vector<std::chrono::milliseconds> delays;
    for (int i = 0; i < count; ++i)
        delays.push_back(PollInterval * (2 * i + 1) / (2 * count));
    std::shuffle(delays.begin(), delays.end(), std::mt19937{1});
    return delays;
}
} // namespace StationTiming
