/*
 * Runs a raw exchange loop and a ToolReader window in turn against one PtyBoard and turns the
 * summed times into reads per second. The exchange learned once before the rounds is replayed by
 * each raw round. ToolRound connects and disconnects the window around its own reads, so the
 * window is not connected while the raw loop runs.
 */
#include "RoundTripBench.h"

#include "BoardStart.h"
#include "RawBlockReads.h"
#include "ToolReader.h"
#include "ui/HexText.h"

#include <array>
#include <chrono>
#include <span>
#include <stdexcept>

namespace {
constexpr int Rounds = 10;
constexpr int ReadsPerRound = 100;
constexpr int BlocksPerRead = RawBlockReads::BlocksPerRead;
constexpr std::array<std::uint8_t, 1> SameBlocks{0};
// Alternating first blocks make every reply change the result field.
constexpr std::array<std::uint8_t, 2> ChangingBlocks{0, 2};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the round's time; adds the host latency of each read to latenciesMs.
double ToolRound(ToolReader &tool, bool shown, std::span<const std::uint8_t> firstBlocks,
                 std::vector<double> &latenciesMs) {
    tool.SetShown(shown);
    tool.Connect();
    // The clock starts after Connect and is read before Disconnect, so neither counts towards the
    // round's time.
    const Clock::time_point start = Clock::now();
    // The index wraps round the span: ChangingBlocks gives first blocks 0, 2, 0, 2, while
    // SameBlocks gives 0 for each read.
    for (std::size_t read = 0; read < ReadsPerRound; ++read)
        latenciesMs.push_back(tool.ReadBlocks(firstBlocks[read % firstBlocks.size()]));
    const double seconds = SecondsSince(start);
    tool.Disconnect();
    return seconds;
}
} // namespace

RoundTripFigures MeasureRoundTrip() {
    PtyBoard board;
    StartBoard(board);
    const std::string devicePath = board.path().toStdString();
    const RawBlockReads::Exchange exchange = RawBlockReads::Learn(devicePath, SameBlocks.front());

    ToolReader tool(board.path(), HexRender(RawBlockReads::TagUid()), BlocksPerRead);
    std::vector<double> latenciesMs;
    // Takes the latencies of the warm-up and of the rounds that are not reported, leaving
    // latenciesMs with 10 x 100 = 1000 entries from the changing rounds.
    std::vector<double> unusedLatenciesMs;
    ToolRound(tool, true, ChangingBlocks, unusedLatenciesMs); // warms up, as learning did the raw loop

    double rawSeconds = 0;
    double toolSeconds = 0;
    double changingToolSeconds = 0;
    double hiddenToolSeconds = 0;
    for (int round = 0; round < Rounds; ++round) {
        rawSeconds += RawBlockReads::Seconds(devicePath, exchange, ReadsPerRound);
        toolSeconds += ToolRound(tool, true, SameBlocks, unusedLatenciesMs);
        changingToolSeconds += ToolRound(tool, true, ChangingBlocks, latenciesMs);
        hiddenToolSeconds += ToolRound(tool, false, SameBlocks, unusedLatenciesMs);
    }

    // Each way made this many reads over all its rounds, so 1000 reads in a summed 4 s give 250
    // per second.
    const int reads = Rounds * ReadsPerRound;
    return {reads,
            BlocksPerRead,
            reads / rawSeconds,
            reads / toolSeconds,
            reads / changingToolSeconds,
            reads / hiddenToolSeconds,
            latenciesMs};
}
