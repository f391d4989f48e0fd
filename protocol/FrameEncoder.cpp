#include "protocol/FrameEncoder.h"

#include "protocol/CommandCodes.h"

namespace {
void PutStuffed(std::vector<std::uint8_t> &out, std::uint8_t b) {
    if (Frame::IsSpecial(b))
        out.push_back(Frame::DLE);
    out.push_back(b);
}
} // namespace

FrameTooLongError::FrameTooLongError()
    : std::runtime_error("The request is too long: its escaped payload does not fit in the send buffer") {}

std::optional<std::size_t> EscapeData(std::span<const std::uint8_t> payload, SendBuffer &SendBuf) {
    std::size_t count = 0;
    for (const std::uint8_t b : payload) {
        const std::size_t needed = Frame::IsSpecial(b) ? 2 : 1;
        if (count + needed > SendBuffer::MaxEscaped)
            return std::nullopt;
        if (needed == 2)
            SendBuf.bytes[count++] = Frame::DLE;
        SendBuf.bytes[count++] = b;
    }
    return count;
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t cmd, std::span<const std::uint8_t> payload, SendBuffer &SendBuf) {
    const std::optional<std::size_t> escaped = EscapeData(payload, SendBuf);
    if (!escaped)
        throw FrameTooLongError();

    const auto len = static_cast<std::uint8_t>(payload.size() + 2);
    std::uint8_t chk = len ^ cmd;
    for (const std::uint8_t b : payload)
        chk ^= b;

    std::vector<std::uint8_t> frame;
    frame.reserve(5 + *escaped + 2);
    frame.push_back(Frame::STX);
    PutStuffed(frame, len);
    frame.push_back(cmd);
    frame.insert(frame.end(), SendBuf.bytes.begin(), SendBuf.bytes.begin() + static_cast<std::ptrdiff_t>(*escaped));
    PutStuffed(frame, chk);
    frame.push_back(Frame::ETX);
    return frame;
}
