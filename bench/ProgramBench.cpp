#include "ProgramBench.h"

#include "ControlledBoard.h"
#include "LineProcess.h"
#include "ProgramRun.h"
#include "StationTiming.h"
#include "Statistics.h"
#include "TraceFrames.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandTable.h"
#include "protocol/WireTime.h"

#include <QTemporaryDir>

#include <array>
#include <stdexcept>

using namespace StationTiming;

namespace {
constexpr int Tags = 5;
constexpr std::array Speeds{19200, 57600};
constexpr int SerialBlock = 5;
constexpr int SerialStart = 1000;
constexpr int SerialDigits = 8;
// After a tag is taken away, quorvan-cli asks at most an interval later and sees the field empty; the next
// tag comes after that, so that every tag is a new arrival.
constexpr std::chrono::milliseconds DepartureMargin{50};

// The template: a dump of a tag, made by quorvan-cli itself on the same board.
QString MakeTemplate(ControlledBoard &board, const QTemporaryDir &scratch) {
    const QString path = scratch.filePath(QStringLiteral("template.json"));
    board.PutTag(TagUid(Tags));
    RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE), {QStringLiteral("-p"), board.path(), QStringLiteral("dump"),
                                                        QStringLiteral("-o"), path, QStringLiteral("--force")});
    board.RemoveTag();
    return path;
}

QString ExpectedOk(int tag) {
    return QStringLiteral("OK %1 %2")
        .arg(QStringLiteral("%1").arg(SerialStart + tag, SerialDigits, HexBase, QLatin1Char('0')).toUpper(),
             TagUid(tag));
}

// The frames of each tag programmed, in order: the poll that found it (the request and reply just before the
// system information request), then everything up to the next poll.
std::vector<std::vector<TracedFrame>> FramesPerTag(const std::vector<TracedFrame> &frames) {
    std::vector<std::vector<TracedFrame>> tags;
    bool inTag = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TracedFrame &frame = frames[i];
        if (frame.sent && frame.cmd == Cmd::TagInfo15693) {
            if (i < 2 || frames[i - 2].cmd != Cmd::ReadSerial15693 || frames[i - 1].status != Status::Ok)
                throw std::runtime_error("The trace of quorvan-cli program shows no poll before a tag's information");
            tags.push_back({frames[i - 2], frames[i - 1]});
            inTag = true;
        } else if (frame.sent && frame.cmd == Cmd::ReadSerial15693) {
            inTag = false;
        }
        if (inTag)
            tags.back().push_back(frame);
    }
    return tags;
}

ProgramFigures MeasureAt(int baud) {
    ControlledBoard board;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    const QString templatePath = MakeTemplate(board, scratch);

    LineProcess cli;
    cli.Start(QStringLiteral(QUORVAN_CLI_EXECUTABLE),
              {QStringLiteral("-p"), board.path(), QStringLiteral("-b"), QString::number(baud),
               QStringLiteral("--trace"), QStringLiteral("program"), templatePath, QStringLiteral("--serial-block"),
               QString::number(SerialBlock), QStringLiteral("--serial-start"), QString::number(SerialStart),
               QStringLiteral("--count"), QString::number(Tags), QStringLiteral("--interval"),
               QString::number(PollInterval.count())});
    cli.WaitForErrors(QByteArray::fromStdString("| " + CommandTable::CodeText(Cmd::ReadSerial15693) + " "),
                      LineLimit); // polling, so that start-up is not counted

    const std::vector<std::chrono::milliseconds> delays = SpreadOverInterval(Tags);
    std::vector<double> tagTimes;
    for (int tag = 0; tag < Tags; ++tag) {
        Pause(PollInterval + DepartureMargin + delays[tag]);
        const LineProcess::Clock::time_point put = board.PutTag(TagUid(tag));
        const LineProcess::Line done = cli.NextLine(LineLimit);
        if (done.text != ExpectedOk(tag))
            throw std::runtime_error("quorvan-cli program printed '" + done.text.toStdString() + "', not '" +
                                     ExpectedOk(tag).toStdString() + "'");
        tagTimes.push_back(Seconds(done.readAt - put));
        board.RemoveTag();
    }
    cli.WaitForExit(LineLimit);

    const std::vector<std::vector<TracedFrame>> perTag = FramesPerTag(ReadTraceFrames(cli.Errors()));
    if (perTag.size() != Tags)
        throw std::runtime_error("The trace of quorvan-cli program shows " + std::to_string(perTag.size()) +
                                 " tags, not " + std::to_string(Tags));
    std::vector<double> exchanges;
    std::vector<double> wireBytes;
    for (const std::vector<TracedFrame> &frames : perTag) {
        exchanges.push_back(frames.back().seconds - frames.front().seconds);
        wireBytes.push_back(static_cast<double>(WireBytesOf(frames)));
    }
    const auto bytes = static_cast<std::size_t>(Median(wireBytes));
    return {.baud = baud,
            .tags = Tags,
            .intervalSeconds = Seconds(PollInterval),
            .tagSeconds = Median(tagTimes),
            .exchangeSeconds = Median(exchanges),
            .wireBytes = bytes,
            .wireSeconds = std::chrono::duration<double>(WireTime::Of(bytes, baud)).count()};
}
} // namespace

std::vector<ProgramFigures> MeasureProgram() {
    std::vector<ProgramFigures> figures;
    for (const int baud : Speeds)
        figures.push_back(MeasureAt(baud));
    return figures;
}
