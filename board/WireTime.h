#pragma once

#include <chrono>

// Time on a serial line: every byte takes 10 bit times, a start bit, 8 data bits and a stop bit.
namespace WireTime {
inline constexpr int BitsPerByte = 10;

using Clock = std::chrono::steady_clock;

// The time one byte takes at the speed in baud; zero for a speed of 0, which stands for an unknown one.
inline Clock::duration ByteTime(int baud) {
    if (baud <= 0)
        return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(std::chrono::seconds(1)) * BitsPerByte /
                                                       baud);
}
} // namespace WireTime
