#include "PacedDumpBench.h"

#include "BoardStart.h"
#include "ProgramRun.h"
#include "Statistics.h"
#include "TraceFrames.h"
#include "protocol/WireTime.h"

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {
constexpr int Runs = 5;
constexpr std::array Speeds{19200, 57600};

// What one dump's trace says: when the frames went, and how many bytes they held on the wire.
struct TracedExchange {
    double firstSentSeconds = -1;
    double lastReceivedSeconds = -1;
    std::size_t wireBytes = 0;
};

TracedExchange ReadTrace(const QByteArray &trace) {
    const std::vector<TracedFrame> frames = ReadTraceFrames(trace);
    const auto firstSent = std::ranges::find_if(frames, &TracedFrame::sent);
    const auto lastReceived =
        std::find_if(frames.rbegin(), frames.rend(), [](const TracedFrame &frame) { return !frame.sent; });
    if (firstSent == frames.end() || lastReceived == frames.rend() || lastReceived->seconds < firstSent->seconds)
        throw std::runtime_error("The trace of quorvan-cli dump shows no request answered");
    return {firstSent->seconds, lastReceived->seconds, WireBytesOf(frames)};
}

PacedDumpFigures MeasureAt(int baud) {
    PtyBoard board;
    StartBoard(board, {QStringLiteral("--pace")});
    return MeasureDumpThrough(board.path(), baud);
}
} // namespace

PacedDumpFigures MeasureDumpThrough(const QString &port, int baud) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    const QStringList arguments{QStringLiteral("-p"),      port,
                                QStringLiteral("-b"),      QString::number(baud),
                                QStringLiteral("--trace"), QStringLiteral("dump"),
                                QStringLiteral("-o"),      scratch.filePath(QStringLiteral("tag.json")),
                                QStringLiteral("--force")};
    const auto dump = [&arguments] { return RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE), arguments); };
    dump(); // warms the caches

    std::vector<double> exchanges;
    std::vector<double> runs;
    std::size_t wireBytes = 0;
    for (int run = 0; run < Runs; ++run) {
        const ProgramRun done = dump();
        const TracedExchange traced = ReadTrace(done.errors);
        if (run > 0 && traced.wireBytes != wireBytes)
            throw std::runtime_error("Two dumps of the same tag exchanged different numbers of bytes");
        wireBytes = traced.wireBytes;
        exchanges.push_back(traced.lastReceivedSeconds - traced.firstSentSeconds);
        runs.push_back(done.seconds);
    }
    return {.baud = baud,
            .runs = Runs,
            .exchangeSeconds = Median(exchanges),
            .runSeconds = Median(runs),
            .wireBytes = wireBytes,
            .wireSeconds = std::chrono::duration<double>(WireTime::Of(wireBytes, baud)).count()};
}

std::vector<PacedDumpFigures> MeasurePacedDump() {
    std::vector<PacedDumpFigures> figures;
    for (const int baud : Speeds)
        figures.push_back(MeasureAt(baud));
    return figures;
}
