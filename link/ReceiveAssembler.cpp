#include "link/ReceiveAssembler.h"

#include "protocol/CommandCodes.h"

namespace {
constexpr std::int32_t FrameOverhead = 3; // STX, LEN and ETX around the LEN bytes
}

void ReceiveAssembler::ClearRecvBuf() {
    RecvBuf.fill(0);
    RecvLen = 0;
}

bool ReceiveAssembler::FrameComplete() const {
    return RecvLen >= RecvBuf[1] + FrameOverhead;
}

std::vector<Reply> ReceiveAssembler::Feed(std::span<const std::uint8_t> chunk) {
    std::vector<Reply> replies;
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

        RecvEscape = false;
        RecvBuf[static_cast<std::size_t>(RecvLen++)] = b;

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
