#include "protocol/ReplyEncoder.h"

#include "protocol/Checksum.h"
#include "protocol/Frame.h"
#include "protocol/Stuffing.h"

#include <stdexcept>
#include <string>

namespace {
constexpr std::uint8_t SpoilMask = 0xFF;
}

std::vector<std::uint8_t> BuildReply(std::uint8_t cmd, std::uint8_t status, std::span<const std::uint8_t> payload,
                                     ReplyChecksum checksum) {
    if (payload.size() > MaxReplyPayload)
        throw std::length_error("A reply payload of more than " + std::to_string(MaxReplyPayload) +
                                " bytes does not fit in one frame");

    const auto len = static_cast<std::uint8_t>(payload.size() + Frame::ReplyFields);
    std::uint8_t chk = len ^ cmd ^ status ^ XorChecksum(payload);
    if (checksum == ReplyChecksum::Spoiled)
        chk ^= SpoilMask;

    std::vector<std::uint8_t> frame;
    frame.push_back(Frame::STX);
    AppendStuffed(frame, len);
    frame.push_back(cmd);
    AppendStuffed(frame, status);
    AppendStuffed(frame, payload);
    AppendStuffed(frame, chk);
    frame.push_back(Frame::ETX);
    return frame;
}
