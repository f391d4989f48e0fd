#include "protocol/FrameEncoder.h"

#include "protocol/Checksum.h"
#include "protocol/Frame.h"
#include "protocol/Stuffing.h"

#include <algorithm>

FrameTooLongError::FrameTooLongError()
    : std::runtime_error("The request is too long: its escaped payload does not fit in the send buffer") {}

std::optional<std::size_t> EscapeData(std::span<const std::uint8_t> payload, SendBuffer &SendBuf) {
    std::vector<std::uint8_t> escaped;
    AppendStuffed(escaped, payload);
    if (escaped.size() > SendBuffer::MaxEscaped)
        return std::nullopt;
    std::ranges::copy(escaped, SendBuf.bytes.begin());
    return escaped.size();
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t cmd, std::span<const std::uint8_t> payload, SendBuffer &SendBuf) {
    const std::optional<std::size_t> escaped = EscapeData(payload, SendBuf);
    if (!escaped)
        throw FrameTooLongError();

    const auto len = static_cast<std::uint8_t>(payload.size() + Frame::RequestFields);
    const std::uint8_t chk = len ^ cmd ^ XorChecksum(payload);

    std::vector<std::uint8_t> frame;
    frame.reserve(5 + *escaped + 2);
    frame.push_back(Frame::STX);
    AppendStuffed(frame, len);
    frame.push_back(cmd);
    frame.insert(frame.end(), SendBuf.bytes.begin(), SendBuf.bytes.begin() + static_cast<std::ptrdiff_t>(*escaped));
    AppendStuffed(frame, chk);
    frame.push_back(Frame::ETX);
    return frame;
}
