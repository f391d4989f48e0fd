#include "protocol/FrameDecoder.h"

#include "protocol/Checksum.h"
#include "protocol/CommandCodes.h"
#include "protocol/Frame.h"

namespace {
bool IsWholeFrame(std::span<const std::uint8_t> frame) {
    return frame.size() >= Frame::Overhead && frame.size() >= frame[1] + Frame::Overhead;
}
} // namespace

FrameFault CheckReplyFrame(std::span<const std::uint8_t> frame) {
    if (!IsWholeFrame(frame) || frame[1] < Frame::ReplyFields)
        return FrameFault::Length;
    if (XorChecksum(frame.subspan(1, frame[1] + std::size_t{1})) != 0)
        return FrameFault::Checksum;
    return FrameFault::None;
}

Reply UnpackFrame(std::span<const std::uint8_t> frame) {
    Reply reply;
    reply.status = Status::Damaged;
    if (!IsWholeFrame(frame))
        return reply; // the assembler never hands one over
    reply.cmd = frame[2];
    if (CheckReplyFrame(frame) != FrameFault::None)
        return reply;
    const std::size_t len = frame[1];
    reply.status = frame[3];
    reply.payload.assign(frame.begin() + 4, frame.begin() + static_cast<std::ptrdiff_t>(len + 1));
    return reply;
}
