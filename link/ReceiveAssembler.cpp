#include "link/ReceiveAssembler.h"

#include "protocol/CommandCodes.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::int32_t FrameOverhead = 3; // STX, LEN and ETX around the LEN bytes
}

void ReceiveAssembler::ClearRecvBuf() {
    // Bytes beyond RecvLen are always 0, so zeroing the held ones empties the whole buffer.
    std::fill_n(RecvBuf.begin(), RecvLen, 0);
    RecvLen = 0;
}

std::size_t ReceiveAssembler::StoreByte(std::uint8_t b) {
    RecvBuf[static_cast<std::size_t>(RecvLen++)] = b;
    return 1;
}

// Stores the first byte and the bytes after it up to the next escape marker, the end of the frame or the
// end of the buffer, whichever comes first: the same as storing them one by one, only faster.
std::size_t ReceiveAssembler::StorePlainRun(std::span<const std::uint8_t> bytes) {
    if (RecvLen < 2)
        return StoreByte(bytes.front()); // the frame's length is not known yet
    const auto held = static_cast<std::size_t>(RecvLen);
    const std::size_t untilComplete = RecvBuf[1] + FrameOverhead - held;
    const std::size_t limit = std::min({bytes.size(), untilComplete, BufferSize - held});
    const void *marker = std::memchr(bytes.data(), Frame::DLE, limit);
    const std::size_t run =
        marker ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(marker) - bytes.data()) : limit;
    std::memcpy(RecvBuf.data() + held, bytes.data(), run);
    RecvLen += static_cast<std::int32_t>(run);
    return run;
}

bool ReceiveAssembler::FrameComplete() const {
    return RecvLen >= RecvBuf[1] + FrameOverhead;
}

std::vector<Reply> ReceiveAssembler::Feed(std::span<const std::uint8_t> chunk) {
    std::vector<Reply> replies;
    replies.reserve(chunk.size() / 32);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const std::uint8_t b = chunk[i];
        const bool frameStart = b == Frame::STX && !RecvEscape;

        if (!holding) {
            if (frameStart) {
                ClearRecvBuf();
                holding = true;
            } else {
                // Hunting for a frame start: track escapes so that escaped data 0x02 starts nothing.
                RecvEscape = !RecvEscape && b == Frame::DLE;
                continue;
            }
        } else if (frameStart && i == 0 && RecvLen > 0) {
            ClearRecvBuf();
        } else if (b == Frame::DLE && !RecvEscape) {
            RecvEscape = true;
            continue;
        }

        const bool escaped = RecvEscape;
        RecvEscape = false;
        i += (escaped ? StoreByte(b) : StorePlainRun(chunk.subspan(i))) - 1;

        if (FrameComplete()) {
            replies.push_back(UnpackFrame(Held()));
            holding = false;
        } else if (RecvLen == static_cast<std::int32_t>(BufferSize)) {
            ClearRecvBuf();
            holding = false;
        }
    }
    return replies;
}
