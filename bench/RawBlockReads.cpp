#include "RawBlockReads.h"

#include "RawExchange.h"
#include "board/VirtualBoard.h"
#include "protocol/CommandCodes.h"
#include "protocol/FrameEncoder.h"

#include <chrono>
#include <stdexcept>

namespace RawBlockReads {
std::vector<std::uint8_t> TagUid() {
    return {VirtualBoard::DefaultUid.begin(), VirtualBoard::DefaultUid.end()};
}

Exchange Learn(const std::string &devicePath, std::uint8_t firstBlock) {
    std::vector<std::uint8_t> payload = TagUid();
    payload.push_back(firstBlock);
    payload.push_back(BlocksPerRead);
    SendBuffer SendBuf;
    Exchange exchange{BuildFrame(Cmd::ReadBlocks15693, payload, SendBuf), {}};
    exchange.reply = RawExchange(devicePath).LearnReply(exchange.request);
    return exchange;
}

double Seconds(const std::string &devicePath, const Exchange &exchange, int reads) {
    using Clock = std::chrono::steady_clock;
    RawExchange raw(devicePath);
    std::vector<std::uint8_t> reply(exchange.reply.size());
    const Clock::time_point start = Clock::now();
    for (int read = 0; read < reads; ++read)
        raw.Exchange(exchange.request, reply);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (reply != exchange.reply)
        throw std::runtime_error("The raw loop read a reply other than the board's");
    return seconds;
}
} // namespace RawBlockReads
