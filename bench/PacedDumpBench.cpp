#include "PacedDumpBench.h"

#include "BoardStart.h"
#include "ProgramRun.h"
#include "Statistics.h"
#include "protocol/WireTime.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <array>
#include <stdexcept>

namespace {
constexpr int Runs = 5;
constexpr std::array Speeds{19200, 57600};
const QString Sent = QStringLiteral("TX");
const QString Received = QStringLiteral("RX");
const QString Separator = QStringLiteral("|");

// What one dump's trace says: when the frames went, and how many bytes they held on the wire.
struct TracedExchange {
    double firstSentSeconds = -1;
    double lastReceivedSeconds = -1;
    std::size_t wireBytes = 0;
};

// Reads trace lines such as "    0.012345 TX 02 10 02 A4 A6 03 | A4 tag serial, no payload".
TracedExchange ReadTrace(const QByteArray &trace) {
    TracedExchange exchange;
    QTextStream lines(trace);
    QString line;
    while (lines.readLineInto(&line)) {
        const QStringList words = line.section(Separator, 0, 0).split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 3 || (words[1] != Sent && words[1] != Received))
            continue;
        const double seconds = words[0].toDouble();
        if (words[1] == Sent && exchange.firstSentSeconds < 0)
            exchange.firstSentSeconds = seconds;
        if (words[1] == Received)
            exchange.lastReceivedSeconds = seconds;
        exchange.wireBytes += static_cast<std::size_t>(words.size() - 2);
    }
    if (exchange.firstSentSeconds < 0 || exchange.lastReceivedSeconds < exchange.firstSentSeconds)
        throw std::runtime_error("The trace of quorvan-cli dump shows no request answered");
    return exchange;
}

PacedDumpFigures MeasureAt(int baud) {
    PtyBoard board;
    StartBoard(board, {QStringLiteral("--pace")});
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    const QStringList arguments{QStringLiteral("-p"),      board.path(),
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
} // namespace

std::vector<PacedDumpFigures> MeasurePacedDump() {
    std::vector<PacedDumpFigures> figures;
    for (const int baud : Speeds)
        figures.push_back(MeasureAt(baud));
    return figures;
}
