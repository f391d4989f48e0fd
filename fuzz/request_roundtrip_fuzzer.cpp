// Builds request frames from random command codes and payloads and reads them back by the frame rules:
// STX, LEN, CMD, payload, CHK, ETX, with LEN, payload bytes and CHK that are STX, ETX or DLE sent after a DLE.
// Payloads whose escaped form does not fit in the send buffer must be refused with FrameTooLongError.
//
// Input layout: byte 0 is the command code, the rest is the payload.

#include "protocol/CommandCodes.h"
#include "protocol/FrameEncoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {
constexpr std::size_t MaxPayload = 64; // past the send buffer, so that refusals are exercised too
constexpr std::size_t LenOverCmdAndChk = 2;

using Bytes = std::span<const std::uint8_t>;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

struct Request {
    std::uint8_t cmd = 0;
    std::vector<std::uint8_t> payload;
};

// Reads the frame strictly: every special byte must be stuffed, nothing else may be, and nothing may follow ETX.
class StrictReader {
public:
    explicit StrictReader(Bytes frame) : rest(frame) {}

    std::optional<std::uint8_t> Bare() {
        if (rest.empty())
            return std::nullopt;
        const std::uint8_t b = rest[0];
        rest = rest.subspan(1);
        return b;
    }

    std::optional<std::uint8_t> Stuffed() {
        const std::optional<std::uint8_t> first = Bare();
        if (!first || *first == Frame::STX || *first == Frame::ETX)
            return std::nullopt; // unstuffed
        if (*first != Frame::DLE)
            return first;
        const std::optional<std::uint8_t> value = Bare();
        if (!value || !Frame::IsSpecial(*value))
            return std::nullopt; // DLE before an ordinary byte
        return value;
    }

    bool AtEnd() const { return rest.empty(); }

private:
    Bytes rest;
};

std::optional<Request> ReadRequest(Bytes frame) {
    StrictReader reader(frame);
    if (reader.Bare() != Frame::STX)
        return std::nullopt;
    const std::optional<std::uint8_t> len = reader.Stuffed();
    const std::optional<std::uint8_t> cmd = reader.Bare();
    if (!len || !cmd || *len < LenOverCmdAndChk)
        return std::nullopt;

    Request request{*cmd, {}};
    std::uint8_t sum = *len ^ *cmd;
    for (std::size_t i = 0; i < *len - LenOverCmdAndChk; ++i) {
        const std::optional<std::uint8_t> b = reader.Stuffed();
        if (!b)
            return std::nullopt;
        request.payload.push_back(*b);
        sum ^= *b;
    }
    const std::optional<std::uint8_t> chk = reader.Stuffed();
    if (chk != sum || reader.Bare() != Frame::ETX || !reader.AtEnd())
        return std::nullopt;
    return request;
}

std::size_t EscapedSize(Bytes payload) {
    return payload.size() + static_cast<std::size_t>(std::count_if(payload.begin(), payload.end(), Frame::IsSpecial));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size - 1 > MaxPayload)
        return 0;
    const std::uint8_t cmd = data[0];
    const Bytes payload(data + 1, size - 1);
    SendBuffer SendBuf;

    if (EscapedSize(payload) > SendBuffer::MaxEscaped) {
        Require(!EscapeData(payload, SendBuf));
        try {
            BuildFrame(cmd, payload, SendBuf);
            Require(false);
        } catch (const FrameTooLongError &) {
        }
        return 0;
    }

    Require(EscapeData(payload, SendBuf) == EscapedSize(payload));
    const std::vector<std::uint8_t> frame = BuildFrame(cmd, payload, SendBuf);
    const std::optional<Request> request = ReadRequest(frame);
    Require(request.has_value());
    Require(request->cmd == cmd);
    Require(std::ranges::equal(request->payload, payload));
    return 0;
}
