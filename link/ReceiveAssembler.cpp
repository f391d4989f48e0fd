#include "link/ReceiveAssembler.h"

#include "protocol/Frame.h"

#include <algorithm>

void ReceiveAssembler::ClearRecvBuf() {
    // Bytes beyond RecvLen are always 0, so zeroing the held ones empties the whole buffer.
    std::fill_n(RecvBuf.begin(), RecvLen, 0);
    RecvLen = 0;
}

void ReceiveAssembler::Discard() {
    ReportDropped(ReceiveObserver::Dropped::Discarded);
    ClearRecvBuf();
    RecvEscape = false;
    holding = false;
}

void ReceiveAssembler::StoreByte(std::uint8_t b) {
    RecvBuf[static_cast<std::size_t>(RecvLen++)] = b;
}

bool ReceiveAssembler::FrameComplete() const {
    return static_cast<std::size_t>(RecvLen) >= RecvBuf[1] + Frame::Overhead;
}

void ReceiveAssembler::ReportDropped(ReceiveObserver::Dropped why) {
    if (observer && !wire.empty())
        observer->BytesDropped(wire, why);
    wire.clear();
}

std::vector<Reply> ReceiveAssembler::Feed(std::span<const std::uint8_t> chunk) {
    std::vector<Reply> replies;
    for (const std::uint8_t b : chunk) {
        if (b == Frame::STX && !RecvEscape) {
            // Inside a frame every data 0x02 is escaped: an unescaped one can only begin the next frame.
            ReportDropped(holding ? ReceiveObserver::Dropped::Restarted : ReceiveObserver::Dropped::OutsideFrame);
            ClearRecvBuf();
            holding = true;
        } else if (!holding) {
            // Hunting for a frame start: track escapes so that escaped data 0x02 starts nothing.
            RecvEscape = !RecvEscape && b == Frame::DLE;
            if (observer)
                wire.push_back(b);
            continue;
        }
        if (observer)
            wire.push_back(b);
        if (b == Frame::DLE && !RecvEscape) {
            RecvEscape = true;
            continue;
        }

        RecvEscape = false;
        StoreByte(b);

        if (FrameComplete()) {
            replies.push_back(UnpackFrame(Held()));
            if (observer)
                observer->FrameReceived(wire, Held(), replies.back());
            wire.clear();
            holding = false;
        } else if (RecvLen == static_cast<std::int32_t>(BufferSize)) {
            ReportDropped(ReceiveObserver::Dropped::Overflow);
            ClearRecvBuf();
            holding = false;
        }
    }
    if (!holding)
        ReportDropped(ReceiveObserver::Dropped::OutsideFrame);
    return replies;
}
