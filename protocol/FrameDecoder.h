#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One decoded board reply.
struct Reply {
    std::uint8_t cmd = 0;
    std::uint8_t status = 0;
    std::vector<std::uint8_t> payload;

    bool operator==(const Reply &) const = default;
};

// Why a reply frame cannot be used: LEN leaves no room for a status byte or runs past the frame, or the
// checksum fails.
enum class FrameFault { None, Length, Checksum };
FrameFault CheckReplyFrame(std::span<const std::uint8_t> frame);

// Splits an unescaped reply frame (STX LEN CMD status payload CHK ETX, at least LEN + 3 bytes) into its parts.
// A frame whose checksum fails, or whose LEN leaves no room for a status byte, gives status Damaged and no payload.
Reply UnpackFrame(std::span<const std::uint8_t> frame);
