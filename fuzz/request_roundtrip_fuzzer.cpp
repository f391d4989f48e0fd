// Builds request frames from random command codes and payloads and hands them, cut in two, to the board's
// request assembler, which must give back exactly the command and payload with a good checksum. Payloads
// whose escaped form does not fit in the send buffer must be refused with FrameTooLongError instead.
//
// Input layout: byte 0 is the command code, byte 1 the cut point, the rest the payload.

#include "protocol/Frame.h"
#include "protocol/FrameEncoder.h"
#include "protocol/RequestAssembler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {
constexpr std::size_t HeaderSize = 2;
constexpr std::size_t MaxPayload = 64; // past the send buffer, so that refusals are exercised too

using Bytes = std::span<const std::uint8_t>;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::size_t Specials(Bytes bytes) {
    return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), Frame::IsSpecial));
}

void CheckRefused(std::uint8_t cmd, Bytes payload) {
    SendBuffer SendBuf;
    Require(!EscapeData(payload, SendBuf));
    try {
        BuildFrame(cmd, payload, SendBuf);
        Require(false);
    } catch (const FrameTooLongError &) {
    }
}

void CheckRoundTrip(std::uint8_t cmd, std::size_t cut, Bytes payload) {
    SendBuffer SendBuf;
    Require(EscapeData(payload, SendBuf) == payload.size() + Specials(payload));
    const std::vector<std::uint8_t> frame = BuildFrame(cmd, payload, SendBuf);

    // Stuffing adds one byte for each special LEN, payload byte or CHK, and nothing else.
    const auto len = static_cast<std::uint8_t>(payload.size() + Frame::RequestFields);
    std::uint8_t chk = len ^ cmd;
    for (const std::uint8_t b : payload)
        chk ^= b;
    const std::uint8_t lenAndChk[] = {len, chk};
    Require(frame.size() ==
            Frame::Overhead + Frame::RequestFields + payload.size() + Specials(payload) + Specials(lenAndChk));

    RequestAssembler board;
    const Bytes whole(frame);
    std::vector<Request> requests = board.Feed(whole.first(cut % (frame.size() + 1)));
    const std::vector<Request> rest = board.Feed(whole.subspan(cut % (frame.size() + 1)));
    requests.insert(requests.end(), rest.begin(), rest.end());
    Require(requests.size() == 1);
    Require(requests[0].checksumOk && requests[0].cmd == cmd && std::ranges::equal(requests[0].payload, payload));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < HeaderSize || size - HeaderSize > MaxPayload)
        return 0;
    const std::uint8_t cmd = data[0];
    // CMD travels unstuffed, so a special value there cannot be told from framing: no command uses one.
    if (Frame::IsSpecial(cmd))
        return 0;
    const Bytes payload(data + HeaderSize, size - HeaderSize);

    if (payload.size() + Specials(payload) > SendBuffer::MaxEscaped)
        CheckRefused(cmd, payload);
    else
        CheckRoundTrip(cmd, data[1], payload);
    return 0;
}
