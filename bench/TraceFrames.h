#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One frame of quorvan-cli's --trace, as it went over the line.
struct TracedFrame {
    double seconds = 0;                 // from the start of the trace
    bool sent = false;                  // a request; otherwise a reply, or bytes dropped on the way in
    std::optional<std::uint8_t> cmd;    // none for bytes dropped without a command
    std::optional<std::uint8_t> status; // a decoded reply's status
    std::size_t wireBytes = 0;          // escape markers included
};

// The frames of trace lines such as "    0.012345 TX 02 10 02 A4 A6 03 | A4 tag serial, no payload" or
// "    0.020000 RX 02 0A A4 00 ... 03 | A4 tag serial, status 00, payload ...". Other lines are passed over.
std::vector<TracedFrame> ReadTraceFrames(const QByteArray &trace);

// The wire bytes of the frames, both ways.
std::size_t WireBytesOf(const std::vector<TracedFrame> &frames);
