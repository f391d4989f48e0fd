#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <random>

// What the benches of quorvan-cli program and watch share: the poll interval they run with, the tags they
// put in the field, and the random waits that let a tag arrive at any point of the poll cycle.
namespace StationTiming {
inline constexpr std::chrono::milliseconds PollInterval{200};
// How long the bench waits for a line that a tag's arrival or departure should bring.
inline constexpr std::chrono::milliseconds LineLimit{20000};
inline constexpr int UidDigits = 16;
inline constexpr int HexBase = 16;
inline constexpr std::uint64_t FirstUid = 0xE004010000000001;

// The identifier of the nth tag (from 0), as the board and quorvan-cli write it.
inline QString TagUid(int n) {
    return QStringLiteral("%1")
        .arg(FirstUid + static_cast<std::uint64_t>(n), UidDigits, HexBase, QLatin1Char('0'))
        .toUpper();
}

inline double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Waits spread evenly over one poll interval, the same on every run.
class PhaseDelays {
public:
    std::chrono::milliseconds Next() { return std::chrono::milliseconds(spread(generator)); }

private:
    std::mt19937 generator{1};
    std::uniform_int_distribution<int> spread{0, static_cast<int>(PollInterval.count()) - 1};
};
} // namespace StationTiming
