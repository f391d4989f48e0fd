/*
 * Measures how soon `quorvan-cli watch` reports a tag put in the field of a paced board. One tag
 * is put and taken away repeatedly, and each step waits for its "arrived" or "left" line before
 * the next begins. After the process is stopped, its trace supplies the size of one successful
 * poll, from which the wire time is worked out.
 */
#include "WatchBench.h"

#include "ControlledBoard.h"
#include "LineProcess.h"
#include "StationTiming.h"
#include "Statistics.h"
#include "TraceFrames.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandTable.h"
#include "protocol/WireTime.h"

#include <algorithm>
#include <stdexcept>

using namespace StationTiming;

namespace {
constexpr int Arrivals = 11; // odd, so that the median is one of them
constexpr int Baud = 19200;
constexpr std::chrono::milliseconds EndLimit{5000};

// Reads the next line and checks that it reports the event for the tag, as in
// "2026-12-15T14:41:23.621 arrived E004010000000001".
LineProcess::Line ExpectEvent(LineProcess &cli, const QString &event, const QString &uid) {
    LineProcess::Line line = cli.NextLine(LineLimit);
    // Only the end is compared, because the line starts with a time that differs on each run; the
    // space before the event makes it match as a whole word.
    if (!line.text.endsWith(u' ' + event + u' ' + uid))
        throw std::runtime_error("quorvan-cli watch printed '" + line.text.toStdString() + "', not that " +
                                 uid.toStdString() + " " + event.toStdString());
    return line;
}

// The wire bytes of the first poll that found a tag: its request and its reply.
std::size_t FindingPollBytes(const std::vector<TracedFrame> &frames) {
    // Starts at 1 so that there is a frame before to look at. That frame must be a sent one, so
    // that the two sizes added are a request and the reply right after it; polls answered with
    // another status are passed over.
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (!frames[i].sent && frames[i].cmd == Cmd::ReadSerial15693 && frames[i].status == Status::Ok &&
            frames[i - 1].sent)
            return frames[i - 1].wireBytes + frames[i].wireBytes;
    throw std::runtime_error("The trace of quorvan-cli watch shows no poll that found a tag");
}
} // namespace

WatchFigures MeasureWatch() {
    ControlledBoard board;
    LineProcess cli;
    cli.Start(QStringLiteral(QUORVAN_CLI_EXECUTABLE),
              {QStringLiteral("-p"), board.path(), QStringLiteral("-b"), QString::number(Baud),
               QStringLiteral("--trace"), QStringLiteral("watch"), QStringLiteral("--interval"),
               QString::number(PollInterval.count())});
    cli.WaitForErrors(QByteArray::fromStdString("| " + CommandTable::CodeText(Cmd::ReadSerial15693) + " "),
                      LineLimit); // polling, so that start-up is not counted

    const std::vector<std::chrono::milliseconds> delays = SpreadOverInterval(Arrivals);
    const QString uid = TagUid(0);
    std::vector<double> times;
    for (int arrival = 0; arrival < Arrivals; ++arrival) {
        // With 11 arrivals the delays run from 9 to 190 ms, cut to whole milliseconds, in shuffled
        // order.
        Pause(delays[arrival]);
        const LineProcess::Clock::time_point put = board.PutTag(uid);
        times.push_back(Seconds(ExpectEvent(cli, QStringLiteral("arrived"), uid).readAt - put));
        board.RemoveTag();
        // Once this line is out, quorvan-cli has noticed the empty field, so the same identifier
        // counts as a new arrival next time. Without the wait, a tag put back before a poll could
        // go unreported.
        ExpectEvent(cli, QStringLiteral("left"), uid);
    }
    // The watch is given no count to stop at, so the bench ends it before reading the trace.
    cli.Terminate(EndLimit);

    const std::size_t bytes = FindingPollBytes(ReadTraceFrames(cli.Errors()));
    // The median of 11 times is the sixth smallest. As an example of the wire time, 24 bytes of 10
    // bits at 19,200 baud take 12.5 ms.
    return {.baud = Baud,
            .arrivals = Arrivals,
            .intervalSeconds = Seconds(PollInterval),
            .medianSeconds = Median(times),
            .longestSeconds = *std::ranges::max_element(times),
            .exchangeBytes = bytes,
            .exchangeWireSeconds = std::chrono::duration<double>(WireTime::Of(bytes, Baud)).count()};
}
