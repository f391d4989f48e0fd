#include "RoundTripBench.h"

#include "PtyBoard.h"
#include "RawExchange.h"
#include "ToolReader.h"
#include "board/VirtualBoard.h"
#include "protocol/CommandCodes.h"
#include "protocol/FrameEncoder.h"
#include "ui/HexText.h"

#include <array>
#include <chrono>
#include <stdexcept>

namespace {
constexpr int Rounds = 10;
constexpr int ReadsPerRound = 100;
// The most blocks one reply frame can carry: its LEN byte allows 252 payload bytes, 1 + 4 × 62 of them.
constexpr int BlocksPerRead = 62;
// Reads alternate between these first blocks, so that every read changes the result field.
constexpr std::array<std::uint8_t, 2> FirstBlocks{0, 2};
const std::vector<std::uint8_t> TagUid(VirtualBoard::DefaultUid.begin(), VirtualBoard::DefaultUid.end());

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Exchange {
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
};

// The requests the window sends for each first block, and the replies the board gives them.
std::vector<Exchange> LearnExchanges(const std::string &devicePath) {
    RawExchange raw(devicePath);
    SendBuffer SendBuf;
    std::vector<Exchange> exchanges;
    for (const std::uint8_t first : FirstBlocks) {
        std::vector<std::uint8_t> payload = TagUid;
        payload.push_back(first);
        payload.push_back(BlocksPerRead);
        std::vector<std::uint8_t> request = BuildFrame(Cmd::ReadBlocks15693, payload, SendBuf);
        std::vector<std::uint8_t> reply = raw.LearnReply(request);
        exchanges.push_back({std::move(request), std::move(reply)});
    }
    return exchanges;
}

double RawRound(const std::string &devicePath, const std::vector<Exchange> &exchanges) {
    RawExchange raw(devicePath);
    std::vector<std::uint8_t> reply;
    const Clock::time_point start = Clock::now();
    for (int read = 0; read < ReadsPerRound; ++read) {
        const Exchange &exchange = exchanges[read % exchanges.size()];
        reply.resize(exchange.reply.size());
        raw.Exchange(exchange.request, reply);
    }
    const double seconds = SecondsSince(start);
    if (reply != exchanges[(ReadsPerRound - 1) % exchanges.size()].reply)
        throw std::runtime_error("The raw loop read a reply other than the board's");
    return seconds;
}

// Returns the round's time; adds the host latency of each read to latenciesMs.
double ToolRound(ToolReader &tool, int reads, std::vector<double> &latenciesMs) {
    tool.Connect();
    const Clock::time_point start = Clock::now();
    for (int read = 0; read < reads; ++read)
        latenciesMs.push_back(tool.ReadBlocks(FirstBlocks[read % FirstBlocks.size()]));
    const double seconds = SecondsSince(start);
    tool.Disconnect();
    return seconds;
}
} // namespace

RoundTripFigures MeasureRoundTrip() {
    PtyBoard board;
    if (!board.start())
        throw std::runtime_error(board.errorString().toStdString());
    const std::string devicePath = board.path().toStdString();
    const std::vector<Exchange> exchanges = LearnExchanges(devicePath);

    ToolReader tool(board.path(), HexRender(TagUid), BlocksPerRead);
    std::vector<double> latenciesMs;
    std::vector<double> unusedLatenciesMs;
    tool.SetShown(true);
    ToolRound(tool, static_cast<int>(FirstBlocks.size()), unusedLatenciesMs); // warms up as learning did the raw loop

    double rawSeconds = 0;
    double toolSeconds = 0;
    double hiddenToolSeconds = 0;
    for (int round = 0; round < Rounds; ++round) {
        rawSeconds += RawRound(devicePath, exchanges);
        tool.SetShown(true);
        toolSeconds += ToolRound(tool, ReadsPerRound, latenciesMs);
        tool.SetShown(false);
        hiddenToolSeconds += ToolRound(tool, ReadsPerRound, unusedLatenciesMs);
    }

    const int reads = Rounds * ReadsPerRound;
    return {reads, BlocksPerRead, reads / toolSeconds, reads / hiddenToolSeconds, reads / rawSeconds, latenciesMs};
}
