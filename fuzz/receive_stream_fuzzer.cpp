// Feeds random byte streams, cut into random chunks, through the receive assembler, and the whole
// stream through the reply decoder, checking what every reply and the held frame must satisfy.
//
// Input layout: byte 0 gives how many chunk sizes follow (modulo MaxCuts + 1); each of those bytes is the
// size of one chunk; the remaining bytes are the stream, and whatever the listed chunks leave is the last chunk.

#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"
#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {
constexpr std::size_t MaxCuts = 32;
constexpr std::size_t PayloadOffset = 4; // STX, LEN, CMD, status
constexpr std::size_t MaxPayload = ReceiveAssembler::BufferSize - Frame::Overhead - Frame::ReplyFields;

using Bytes = std::span<const std::uint8_t>;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsWholeFrame(Bytes frame) {
    return frame.size() >= Frame::Overhead && frame.size() >= frame[1] + Frame::Overhead;
}

// A reply is either marked damaged with nothing in it, or carries exactly the frame's CMD, status and LEN - 3
// payload bytes, and only when LEN through CHK XOR to zero.
void CheckDecoded(Bytes frame) {
    const Reply reply = UnpackFrame(frame);
    if (!IsWholeFrame(frame)) {
        Require(reply.status == Status::Damaged && reply.payload.empty());
        return;
    }
    const std::size_t len = frame[1];
    Require(reply.cmd == frame[2]);

    std::uint8_t sum = 0;
    for (std::size_t i = 1; i <= len + 1; ++i)
        sum ^= frame[i];
    if (sum != 0 || len < Frame::ReplyFields) {
        Require(reply.status == Status::Damaged && reply.payload.empty());
        return;
    }
    Require(reply.status == frame[3]);
    Require(reply.payload.size() == len - Frame::ReplyFields);
    Require(std::equal(reply.payload.begin(), reply.payload.end(), frame.begin() + PayloadOffset));
}

std::vector<Bytes> CutIntoChunks(Bytes input) {
    const std::size_t cuts = std::min<std::size_t>(input[0] % (MaxCuts + 1), input.size() - 1);
    const Bytes sizes = input.subspan(1, cuts);
    Bytes stream = input.subspan(1 + cuts);

    std::vector<Bytes> chunks;
    for (const std::uint8_t size : sizes) {
        const std::size_t taken = std::min<std::size_t>(size, stream.size());
        chunks.push_back(stream.first(taken));
        stream = stream.subspan(taken);
    }
    chunks.push_back(stream);
    return chunks;
}

void CheckAssembler(const std::vector<Bytes> &chunks) {
    ReceiveAssembler assembler;
    std::size_t frameStartsSeen = 0;
    std::size_t repliesSeen = 0;
    for (const Bytes chunk : chunks) {
        const std::vector<Reply> replies = assembler.Feed(chunk);
        frameStartsSeen += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), Frame::STX));
        repliesSeen += replies.size();

        // Every reply consumes its own STX: a frame handled twice would break this.
        Require(repliesSeen <= frameStartsSeen);
        for (const Reply &reply : replies)
            Require(reply.payload.size() <= MaxPayload);

        const Bytes held = assembler.Held();
        Require(held.size() <= ReceiveAssembler::BufferSize);
        Require(held.empty() || held[0] == Frame::STX);
        // A completed frame stays held until the next one starts; if this chunk completed one, it is the last reply.
        if (!replies.empty() && IsWholeFrame(held)) {
            Require(replies.back() == UnpackFrame(held));
            CheckDecoded(held);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const Bytes input(data, size);
    CheckDecoded(input.subspan(1));
    CheckAssembler(CutIntoChunks(input));
    return 0;
}
