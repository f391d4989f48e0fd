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
#include <span>
#include <stdexcept>

namespace {
constexpr int Rounds = 10;
constexpr int ReadsPerRound = 100;
// The most blocks one reply frame can carry: its LEN byte allows 252 payload bytes, 1 + 4 × 62 of them.
constexpr int BlocksPerRead = 62;
constexpr std::array<std::uint8_t, 1> SameBlocks{0};
// Alternating first blocks make every reply change the result field.
constexpr std::array<std::uint8_t, 2> ChangingBlocks{0, 2};
const std::vector<std::uint8_t> TagUid(VirtualBoard::DefaultUid.begin(), VirtualBoard::DefaultUid.end());

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Exchange {
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
};

// The request the window sends to read the same blocks, and the reply the board gives it.
Exchange LearnExchange(const std::string &devicePath) {
    std::vector<std::uint8_t> payload = TagUid;
    payload.push_back(SameBlocks.front());
    payload.push_back(BlocksPerRead);
    SendBuffer SendBuf;
    Exchange exchange{BuildFrame(Cmd::ReadBlocks15693, payload, SendBuf), {}};
    exchange.reply = RawExchange(devicePath).LearnReply(exchange.request);
    return exchange;
}

double RawRound(const std::string &devicePath, const Exchange &exchange) {
    RawExchange raw(devicePath);
    std::vector<std::uint8_t> reply(exchange.reply.size());
    const Clock::time_point start = Clock::now();
    for (int read = 0; read < ReadsPerRound; ++read)
        raw.Exchange(exchange.request, reply);
    const double seconds = SecondsSince(start);
    if (reply != exchange.reply)
        throw std::runtime_error("The raw loop read a reply other than the board's");
    return seconds;
}

// Returns the round's time; adds the host latency of each read to latenciesMs.
double ToolRound(ToolReader &tool, bool shown, std::span<const std::uint8_t> firstBlocks,
                 std::vector<double> &latenciesMs) {
    tool.SetShown(shown);
    tool.Connect();
    const Clock::time_point start = Clock::now();
    for (std::size_t read = 0; read < ReadsPerRound; ++read)
        latenciesMs.push_back(tool.ReadBlocks(firstBlocks[read % firstBlocks.size()]));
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
    const Exchange exchange = LearnExchange(devicePath);

    ToolReader tool(board.path(), HexRender(TagUid), BlocksPerRead);
    std::vector<double> latenciesMs;
    std::vector<double> unusedLatenciesMs;
    ToolRound(tool, true, ChangingBlocks, unusedLatenciesMs); // warms up, as learning did the raw loop

    double rawSeconds = 0;
    double toolSeconds = 0;
    double changingToolSeconds = 0;
    double hiddenToolSeconds = 0;
    for (int round = 0; round < Rounds; ++round) {
        rawSeconds += RawRound(devicePath, exchange);
        toolSeconds += ToolRound(tool, true, SameBlocks, unusedLatenciesMs);
        changingToolSeconds += ToolRound(tool, true, ChangingBlocks, latenciesMs);
        hiddenToolSeconds += ToolRound(tool, false, SameBlocks, unusedLatenciesMs);
    }

    const int reads = Rounds * ReadsPerRound;
    return {reads,
            BlocksPerRead,
            reads / rawSeconds,
            reads / toolSeconds,
            reads / changingToolSeconds,
            reads / hiddenToolSeconds,
            latenciesMs};
}
