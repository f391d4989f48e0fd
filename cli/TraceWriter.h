#pragma once

#include "link/ReceiveAssembler.h"

#include <QElapsedTimer>

#include <chrono>

#include <cstdint>
#include <span>

// Writes the trace of every frame sent and received to standard error, timed from its construction.
class TraceWriter : public ReceiveObserver {
public:
    TraceWriter();

    void FrameSent(std::span<const std::uint8_t> wire, std::uint8_t cmd, std::span<const std::uint8_t> payload);
    void FrameReceived(std::span<const std::uint8_t> wire, std::span<const std::uint8_t> frame,
                       const Reply &reply) override;
    void BytesDropped(std::span<const std::uint8_t> wire, Dropped why) override;

private:
    std::chrono::microseconds Elapsed() const;

    QElapsedTimer clock;
};
