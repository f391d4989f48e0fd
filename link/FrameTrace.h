#pragma once

#include "link/ReceiveAssembler.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <span>

// One line of text per frame on the serial line, for whoever needs to see what went over it:
// "    0.012345 TX 02 10 02 A4 10 02 03 | A4 tag serial, no payload". The time is counted from the start of
// the trace, then come the direction, the bytes as they were on the wire, and what they decode to.
namespace FrameTrace {
using Clock = std::chrono::microseconds;

QString Sent(Clock at, std::span<const std::uint8_t> wire, std::uint8_t cmd, std::span<const std::uint8_t> payload);
// A completed reply: `frame` holds its bytes with the escape markers removed.
QString Received(Clock at, std::span<const std::uint8_t> wire, std::span<const std::uint8_t> frame, const Reply &reply);
QString Dropped(Clock at, std::span<const std::uint8_t> wire, ReceiveObserver::Dropped why);

// The command's name, such as "tag serial" for 0xA4; empty for a code outside the command set.
QString CommandName(std::uint8_t cmd);
// The command's code as the trace and the board's documents write it: A4.
QString CommandCode(std::uint8_t cmd);
} // namespace FrameTrace
