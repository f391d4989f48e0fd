#pragma once

#include "protocol/FrameDecoder.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Told what became of the bytes received, each as it was on the wire, escape markers included: for a
// trace of the line. It changes nothing of what the assembler hands out.
class ReceiveObserver {
public:
    enum class Dropped {
        OutsideFrame, // bytes before any frame started
        Restarted,    // an unfinished frame given up for the STX of a new one
        Overflow,     // an unfinished frame that filled the buffer
        Discarded     // an unfinished frame dropped with everything else nobody claimed
    };

    virtual ~ReceiveObserver() = default;
    // A frame completed: its wire bytes, the same bytes unescaped, and what they decode to.
    virtual void FrameReceived(std::span<const std::uint8_t> wire, std::span<const std::uint8_t> frame,
                               const Reply &reply) = 0;
    virtual void BytesDropped(std::span<const std::uint8_t> wire, Dropped why) = 0;
};

// Turns the byte chunks read from the serial port into decoded replies. Plain C++, so it can be fed
// from a buffer in tests and fuzzers.
//
// Escape markers are removed as bytes arrive. A completed frame is decoded and handed out exactly once;
// after that, and at start, bytes are dropped until the next STX that is not escaped data, which starts
// the next frame wherever it stands in a chunk. While a frame is held, such an STX starts afresh too, so a
// reply that follows a broken one is not lost. Held bytes that reach the buffer size without completing a
// frame are dropped.
class ReceiveAssembler {
public:
    static constexpr std::size_t BufferSize = 256;

    // Processes one chunk in order and returns the replies it completed.
    std::vector<Reply> Feed(std::span<const std::uint8_t> chunk);

    // Empties the frame being assembled; the escape state is kept.
    void ClearRecvBuf();
    // Drops the frame being assembled and a pending escape, and hunts for the next frame start.
    void Discard();

    std::span<const std::uint8_t> Held() const { return {RecvBuf.data(), static_cast<std::size_t>(RecvLen)}; }
    bool EscapePending() const { return RecvEscape; }

    // The observer, or none; it must outlive the assembler or be replaced first.
    void SetObserver(ReceiveObserver *newObserver) { observer = newObserver; }

private:
    void StoreByte(std::uint8_t b);
    bool FrameComplete() const;
    // Hands the wire bytes gathered so far to the observer as dropped, if there are any.
    void ReportDropped(ReceiveObserver::Dropped why);

    std::array<std::uint8_t, BufferSize> RecvBuf{};
    std::int32_t RecvLen = 0;
    bool RecvEscape = false;
    bool holding = false; // a frame has started and is not yet complete
    ReceiveObserver *observer = nullptr;
    std::vector<std::uint8_t> wire; // the bytes since the last report, kept only for an observer
};
