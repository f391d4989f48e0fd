#include "protocol/FrameDecoder.h"

#include "protocol/CommandCodes.h"

#include <cstring>

namespace {
constexpr std::size_t MinReplyLen = 3;  // CMD, status and CHK
constexpr std::size_t MinFrameSize = 3; // STX, LEN and ETX around LEN bytes

// The XOR of all bytes, eight at a time: the checksum test runs on every reply received.
std::uint8_t XorOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + sizeof wide <= bytes.size(); i += sizeof wide) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        wide ^= word;
    }
    for (unsigned shift = 32; shift >= 8; shift /= 2)
        wide ^= wide >> shift;
    auto sum = static_cast<std::uint8_t>(wide);
    for (; i < bytes.size(); ++i)
        sum ^= bytes[i];
    return sum;
}
} // namespace

Reply UnpackFrame(std::span<const std::uint8_t> frame) {
    Reply reply;
    reply.status = Status::Damaged;
    if (frame.size() < MinFrameSize || frame.size() < frame[1] + MinFrameSize)
        return reply; // not a whole frame: the assembler never hands one over
    const std::size_t len = frame[1];
    reply.cmd = frame[2];

    if (XorOf(frame.subspan(1, len + 1)) != 0 || len < MinReplyLen)
        return reply;
    reply.status = frame[3];
    reply.payload.assign(frame.begin() + 4, frame.begin() + static_cast<std::ptrdiff_t>(len + 1));
    return reply;
}
