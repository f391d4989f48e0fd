#pragma once

#include "protocol/Frame.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// Time on the board's serial line. It runs 8 data bits, no parity and 1 stop bit: every byte takes 10 bit
// times, with its start bit.
namespace WireTime {
inline constexpr int BitsPerByte = 10;

// The time the bytes take on a line at the speed in baud, each of bitsPerCharacter bits, rounded up to the
// nanosecond; zero for a speed of 0 or below, which stands for an unknown one.
constexpr std::chrono::nanoseconds Of(std::size_t bytes, int baud, int bitsPerCharacter = BitsPerByte) {
    if (baud <= 0)
        return std::chrono::nanoseconds::zero();
    constexpr std::int64_t NanosecondsPerSecond = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    const std::int64_t bitNanoseconds = static_cast<std::int64_t>(bytes) * bitsPerCharacter * NanosecondsPerSecond;
    return std::chrono::nanoseconds((bitNanoseconds + baud - 1) / baud);
}

// How long a board at that speed may take to answer a request: the longest reply with every byte escaped, STX,
// LEN's escape and ETX around it, on the line, and a margin for the board's own work.
constexpr std::chrono::milliseconds ReplyTimeLimit(int baud) {
    constexpr std::chrono::milliseconds BoardMargin{250};
    constexpr std::size_t LongestReplyBytes = 3 + 2 * (MaxReplyPayload + 3);
    return std::chrono::ceil<std::chrono::milliseconds>(Of(LongestReplyBytes, baud)) + BoardMargin;
}
} // namespace WireTime
