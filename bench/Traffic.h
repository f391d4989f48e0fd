#pragma once

#include "TraceFrames.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Exchanges on the line, by command: how many requests, and the bytes of requests and replies on the wire.
struct Traffic {
    struct Count {
        std::size_t requests = 0;
        std::size_t bytes = 0;
        bool operator==(const Count &) const = default;
    };
    std::map<std::uint8_t, Count> byCommand = {};
    std::size_t unnamedBytes = 0; // bytes the trace names no command for

    void Add(std::uint8_t cmd, std::size_t requestBytes, std::size_t replyBytes);
    Traffic &operator+=(const Traffic &other);
    bool operator==(const Traffic &) const = default;

    std::size_t Bytes() const;
    // Such as "A4 ×1, A5 ×2, A6 ×14, A7 ×1: 568 bytes", by command code.
    std::string Text() const;
};

// The frames' traffic, as the trace shows them.
Traffic TrafficOf(const std::vector<TracedFrame> &frames);
