#include "protocol/ReplyEncoder.h"

#include "protocol/CommandCodes.h"

#include <stdexcept>

namespace {
constexpr std::uint8_t SpoilMask = 0xFF;

void PutStuffed(std::vector<std::uint8_t> &out, std::uint8_t b) {
    if (Frame::IsSpecial(b))
        out.push_back(Frame::DLE);
    out.push_back(b);
}
} // namespace

std::vector<std::uint8_t> BuildReply(std::uint8_t cmd, std::uint8_t status, std::span<const std::uint8_t> payload,
                                     ReplyChecksum checksum) {
    if (payload.size() > MaxReplyPayload)
        throw std::length_error("A reply payload of more than 252 bytes does not fit in one frame");

    const auto len = static_cast<std::uint8_t>(payload.size() + 3);
    std::uint8_t chk = len ^ cmd ^ status;
    for (const std::uint8_t b : payload)
        chk ^= b;
    if (checksum == ReplyChecksum::Spoiled)
        chk ^= SpoilMask;

    std::vector<std::uint8_t> frame;
    frame.push_back(Frame::STX);
    PutStuffed(frame, len);
    frame.push_back(cmd);
    PutStuffed(frame, status);
    for (const std::uint8_t b : payload)
        PutStuffed(frame, b);
    PutStuffed(frame, chk);
    frame.push_back(Frame::ETX);
    return frame;
}
