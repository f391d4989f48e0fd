#include "protocol/FrameDecoder.h"

#include "protocol/CommandCodes.h"

namespace {
constexpr std::size_t MinReplyLen = 3;  // CMD, status and CHK
constexpr std::size_t MinFrameSize = 3; // STX, LEN and ETX around LEN bytes
} // namespace

Reply UnpackFrame(std::span<const std::uint8_t> frame) {
    Reply reply;
    reply.status = Status::Damaged;
    if (frame.size() < MinFrameSize || frame.size() < frame[1] + MinFrameSize)
        return reply; // not a whole frame: the assembler never hands one over
    const std::size_t len = frame[1];
    reply.cmd = frame[2];

    std::uint8_t sum = 0;
    for (std::size_t i = 1; i <= len + 1; ++i)
        sum ^= frame[i];
    if (sum != 0 || len < MinReplyLen)
        return reply;
    reply.status = frame[3];
    reply.payload.assign(frame.begin() + 4, frame.begin() + static_cast<std::ptrdiff_t>(len + 1));
    return reply;
}
