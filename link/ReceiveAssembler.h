#pragma once

#include "protocol/FrameDecoder.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Turns the byte chunks read from the serial port into decoded replies. Plain C++, so it can be fed
// from a buffer in tests and fuzzers.
//
// Escape markers are removed as bytes arrive. A completed frame is decoded and handed out exactly once;
// after that, and at start, bytes are dropped until the next STX that is not escaped data, which starts
// the next frame wherever it stands in a chunk. While a frame is held, a chunk that begins with STX
// starts afresh, so a reply that follows a broken one is not lost. Held bytes that reach the buffer size
// without completing a frame are dropped.
class ReceiveAssembler {
public:
    static constexpr std::size_t BufferSize = 256;

    // Processes one chunk in order and returns the replies it completed.
    std::vector<Reply> Feed(std::span<const std::uint8_t> chunk);

    // Empties the frame being assembled; the escape state is kept.
    void ClearRecvBuf();

    std::span<const std::uint8_t> Held() const { return {RecvBuf.data(), static_cast<std::size_t>(RecvLen)}; }
    bool EscapePending() const { return RecvEscape; }

private:
    std::size_t StoreByte(std::uint8_t b);
    std::size_t StorePlainRun(std::span<const std::uint8_t> bytes);
    bool FrameComplete() const;

    std::array<std::uint8_t, BufferSize> RecvBuf{};
    std::int32_t RecvLen = 0;
    bool RecvEscape = false;
    bool holding = false; // a frame has started and is not yet complete
};
