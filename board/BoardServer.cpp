#include "board/BoardServer.h"

#include "board/StopSignal.h"
#include "protocol/ReplyEncoder.h"

#include <algorithm>
#include <array>
#include <poll.h>
#include <utility>

namespace {
constexpr std::size_t ReadSize = 256;
}

BoardServer::BoardServer(SerialLine &line, VirtualBoard &board, ReplyOptions options)
    : line(line), board(board), options(std::move(options)) {}

void BoardServer::Serve() {
    std::array<std::uint8_t, ReadSize> buffer{};
    while (!StopSignal::Requested()) {
        if (!StopSignal::WaitFor(line.fd(), POLLIN, std::nullopt))
            continue;
        const std::size_t count = line.Read(buffer);
        for (const Request &request : assembler.Feed(std::span(buffer).first(count)))
            Answer(request);
    }
}

void BoardServer::Answer(const Request &request) {
    if (options.silentCommands.contains(request.cmd))
        return;
    const BoardAnswer answer = board.Handle(request);
    const ReplyChecksum checksum =
        options.corruptCommands.contains(request.cmd) ? ReplyChecksum::Spoiled : ReplyChecksum::Correct;
    const std::vector<std::uint8_t> frame = BuildReply(request.cmd, answer.status, answer.payload, checksum);
    StopSignal::Pause(options.delay);
    Send(frame);
}

void BoardServer::Send(std::span<const std::uint8_t> frame) {
    const std::size_t chunkSize = options.chunkSize == 0 ? frame.size() : options.chunkSize;
    while (!frame.empty() && !StopSignal::Requested()) {
        const auto chunk = frame.first(std::min(chunkSize, frame.size()));
        line.Write(chunk);
        frame = frame.subspan(chunk.size());
        if (!frame.empty())
            StopSignal::Pause(ChunkPause);
    }
}
