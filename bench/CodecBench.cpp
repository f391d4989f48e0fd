/*
 * Measures how fast requests are encoded and reply streams are taken apart, each beside a memcpy
 * of the same bytes. MeasureCodec builds one set of requests, has a virtual board answer it over
 * and over to get a realistic reply stream, and registers each codec benchmark with its copy. The
 * registered functions refer to data on MeasureCodec's stack, so running them, reading the medians
 * and clearing the registrations all happen before it returns. MedianCollector takes the place of
 * the console reporter and hands the medians over by benchmark name.
 */
#include "CodecBench.h"

#include "BuildSettings.h"
#include "board/VirtualBoard.h"
#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"
#include "protocol/FrameEncoder.h"
#include "protocol/ReplyEncoder.h"
#include "ui/HexText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace {
constexpr int Repetitions = 5;
constexpr double MinSecondsPerRepetition = 0.2;
// With the eight requests of CommandSet this makes 125 full rounds, so each command has the same
// share of the stream.
constexpr std::size_t SessionReplies = 1000;
// Far beyond the last-level cache of a processor of today (tens of MiB per core complex).
constexpr std::size_t FromMemoryStreamBytes = std::size_t{256} << 20;
constexpr std::size_t ChunkSize = 4096; // a generous read from the serial port
constexpr std::uint8_t TagBlocksPerRead = 62;
constexpr int CardKeyBytes = 6;
constexpr double BytesPerMB = 1e6;

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes &part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// One request of every command code, with payloads as the window builds them for the virtual board's
// tag and card, as the board receives them (checksum intact).
std::vector<Request> CommandSet() {
    const Bytes tag(VirtualBoard::DefaultUid.begin(), VirtualBoard::DefaultUid.end());
    const Bytes key = PairsToBytes(PadZero(QLatin1String(BuildSettings::DefaultKey), 2 * CardKeyBytes), CardKeyBytes);
    // The array's last byte is left off, where a string literal keeps its terminating null.
    const Bytes connectTag(BuildSettings::ConnectTag, BuildSettings::ConnectTag + sizeof BuildSettings::ConnectTag - 1);
    const Bytes cardBlock{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                          0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    const Bytes cardBlockNumberAndKeyA{0x04, 0x00};
    return {
        {Cmd::Connect, connectTag, true},
        {Cmd::ReadSerial14443, {}, true},
        {Cmd::ReadBlock14443, Join({cardBlockNumberAndKeyA, key}), true},
        {Cmd::WriteBlock14443, Join({cardBlockNumberAndKeyA, key, cardBlock}), true},
        {Cmd::ReadSerial15693, {}, true},
        {Cmd::ReadBlocks15693, Join({tag, {0x00, TagBlocksPerRead}}), true},
        {Cmd::WriteBlock15693, Join({tag, {0x10, 0x10, 0x02, 0xA0, 0x00}}), true},
        {Cmd::TagInfo15693, tag, true},
    };
}

// The virtual board's replies to the command set, round after round, back to back.
Bytes SessionReplyFrames(const std::vector<Request> &requests) {
    VirtualBoard board;
    Bytes stream;
    for (std::size_t i = 0; i < SessionReplies; ++i) {
        const Request &request = requests[i % requests.size()];
        const BoardAnswer answer = board.Handle(request);
        // A refusal would put an error reply in the stream in place of the data reply that is to
        // be timed, so it ends the bench.
        if (answer.status != Status::Ok)
            throw std::logic_error("The virtual board refused a request of the session");
        const Bytes frame = BuildReply(request.cmd, answer.status, answer.payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// Reply frames back to back, with their number, which AssembleReplies needs to check its result.
struct ReplyStream {
    Bytes bytes;
    std::size_t replies = 0;
};

// The session's replies, repeated until the stream holds at least the given number of bytes.
ReplyStream RepeatedSessions(const Bytes &session, std::size_t minimumBytes) {
    ReplyStream stream;
    // Whole sessions are appended, so the stream ends on a frame border and may exceed the minimum
    // by less than one session. The session must not be empty, or the loop would not end.
    while (stream.bytes.size() < minimumBytes) {
        stream.bytes.insert(stream.bytes.end(), session.begin(), session.end());
        stream.replies += SessionReplies;
    }
    return stream;
}

// The piece of at most ChunkSize bytes that starts at the offset. A stream of 10000 bytes gives
// 4096, 4096 and then 1808. The offset must not lie past the end, since the unsigned subtraction
// would wrap.
std::span<const std::uint8_t> ChunkAt(const Bytes &stream, std::size_t at) {
    return std::span(stream).subspan(at, std::min(ChunkSize, stream.size() - at));
}

// One iteration encodes the whole request set, and the bytes counted are those of the finished
// frames. The time includes making and freeing the vector that holds each frame.
void EncodeRequests(benchmark::State &state, const std::vector<Request> &requests) {
    SendBuffer SendBuf;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const Request &request : requests) {
            const Bytes frame = BuildFrame(request.cmd, request.payload, SendBuf);
            benchmark::DoNotOptimize(frame.data());
            bytes += static_cast<std::int64_t>(frame.size());
        }
    }
    state.SetBytesProcessed(bytes);
}

void CopyFrames(benchmark::State &state, const std::vector<Bytes> &frames) {
    // Allocated once, outside the timed loop, and large enough for the longest frame. The list of
    // frames must not be empty, as std::ranges::max needs at least one element.
    Bytes copy(std::ranges::max(frames, {}, &Bytes::size).size());
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const Bytes &frame : frames) {
            std::memcpy(copy.data(), frame.data(), frame.size());
            benchmark::DoNotOptimize(copy.data());
            // Makes the compiler treat the copied bytes as read; otherwise it could drop a memcpy
            // whose result the next one overwrites.
            benchmark::ClobberMemory();
            bytes += static_cast<std::int64_t>(frame.size());
        }
    }
    state.SetBytesProcessed(bytes);
}

void AssembleReplies(benchmark::State &state, const ReplyStream &stream) {
    // The same assembler serves all iterations. This works because the stream ends on a frame
    // border, so no pass leaves part of a frame for the next one.
    ReceiveAssembler assembler;
    for (auto _ : state) {
        std::size_t replies = 0;
        for (std::size_t at = 0; at < stream.bytes.size(); at += ChunkSize)
            replies += assembler.Feed(ChunkAt(stream.bytes, at)).size();
        // Compares the number of replies, not their content, which costs next to nothing beside
        // the work being timed.
        if (replies != stream.replies) {
            state.SkipWithError("the assembler lost or repeated replies");
            // SkipWithError only marks the run as failed; leaving the loop is up to the benchmark.
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.bytes.size()));
}

// Walks the stream in the same chunks as AssembleReplies, so that both read memory in the same
// pattern. The target is as large as the stream, so for the long stream the writes leave the cache
// as well.
void CopyStream(benchmark::State &state, const ReplyStream &replies) {
    const Bytes &stream = replies.bytes;
    Bytes copy(stream.size());
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += ChunkSize) {
            const auto chunk = ChunkAt(stream, at);
            std::memcpy(copy.data() + at, chunk.data(), chunk.size());
        }
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

// Keeps the median throughput of each benchmark, by name, and prints nothing.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
    // Returning false here would keep the benchmarks from running.
    bool ReportContext(const Context &) override { return true; }

    // Results are filed under function_name, which is the name given to Register without the
    // suffixes for repetitions and minimum time. Of the aggregates only the median is kept; a rate
    // of 2.5e9 bytes a second is stored as 2500.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred)
                failures[run.run_name.function_name] = run.error_message;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                mbps[run.run_name.function_name] = run.counters.at("bytes_per_second").value / BytesPerMB;
        }
    }

    // Failures are looked up first, so that a benchmark that broke off is reported with its own
    // message rather than as one without a median.
    double MBps(const std::string &name) const {
        if (const auto failed = failures.find(name); failed != failures.end())
            throw std::runtime_error("Benchmark " + name + " failed: " + failed->second);
        const auto found = mbps.find(name);
        if (found == mbps.end())
            throw std::runtime_error("Benchmark " + name + " reported no median");
        return found->second;
    }

private:
    std::map<std::string, double> mbps;
    std::map<std::string, std::string> failures;
};

// The data is captured by reference and must outlive the run, while the function pointer is
// copied. A temporary passed as data would dangle by the time the benchmark runs.
template <typename Function, typename Data> void Register(const char *name, Function function, const Data &data) {
    benchmark::RegisterBenchmark(name, [function, &data](benchmark::State &state) { function(state, data); })
        ->Repetitions(Repetitions)
        ->MinTime(MinSecondsPerRepetition)
        ->ReportAggregatesOnly(true);
}

// Mixes the repetitions of all benchmarks, so that a change in processor speed during the run
// affects codec and copy alike. The option goes in through a made-up command line in writable
// arrays, because Initialize takes a mutable argv; the count of 2 leaves out the closing null.
void InterleaveRepetitionsAtRandom() {
    char program[] = "quorvan-bench";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char *arguments[] = {program, interleave, nullptr};
    int count = 2;
    benchmark::Initialize(&count, arguments);
}
} // namespace

CodecFigures MeasureCodec() {
    const std::vector<Request> requests = CommandSet();
    std::vector<Bytes> frames;
    SendBuffer SendBuf;
    for (const Request &request : requests)
        frames.push_back(BuildFrame(request.cmd, request.payload, SendBuf));
    const Bytes session = SessionReplyFrames(requests);
    // One session serves both streams: once through for the cached case, repeated up to 256 MiB
    // for the case from memory.
    const ReplyStream inCache{session, SessionReplies};
    const ReplyStream fromMemory = RepeatedSessions(session, FromMemoryStreamBytes);

    Register("encode", EncodeRequests, requests);
    Register("encode-copy", CopyFrames, frames);
    Register("assemble-memory", AssembleReplies, fromMemory);
    Register("assemble-memory-copy", CopyStream, fromMemory);
    Register("assemble-cache", AssembleReplies, inCache);
    Register("assemble-cache-copy", CopyStream, inCache);
    InterleaveRepetitionsAtRandom();

    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Drops the functions that refer to the local data before that data goes away.
    benchmark::ClearRegisteredBenchmarks();
    return {{collector.MBps("encode"), collector.MBps("encode-copy")},
            {collector.MBps("assemble-memory"), collector.MBps("assemble-memory-copy")},
            {collector.MBps("assemble-cache"), collector.MBps("assemble-cache-copy")},
            fromMemory.bytes.size(),
            inCache.bytes.size()};
}
