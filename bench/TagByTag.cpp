/*
 * Drives one traced `quorvan-cli program` process through a fixed series of tags and returns, for
 * each tag, the seconds to its OK line and the frames it caused. The seconds are taken live, one
 * tag at a time; the frames are cut out of the trace once the process has ended. Each tag must be
 * confirmed and taken away before the next is put, since the OK lines are checked in that order.
 */
#include "TagByTag.h"

#include "LineProcess.h"
#include "StationTiming.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandTable.h"

#include <stdexcept>

using namespace StationTiming;

namespace TagByTag {
namespace {
constexpr int SerialDigits = 8;
// After a tag is taken away, quorvan-cli asks at most an interval later and sees the field empty; the next
// tag comes after that, so that every tag is a new arrival.
constexpr std::chrono::milliseconds DepartureMargin{50};

QString ExpectedOk(int tag) {
    return QStringLiteral("OK %1 %2").arg(SerialText(tag), TagUid(tag));
}

// Cuts the trace at the polls: a tag information request opens a tag, the next poll request closes
// it. In poll, reply, poll, Ok reply, information request, reply, poll, the one tag found holds
// the four frames from the second poll to the information reply.
std::vector<std::vector<TracedFrame>> FramesPerTag(const std::vector<TracedFrame> &frames) {
    std::vector<std::vector<TracedFrame>> tags;
    bool inTag = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TracedFrame &frame = frames[i];
        if (frame.sent && frame.cmd == Cmd::TagInfo15693) {
            // The test of i comes first so that the two look-backs stay inside the vector.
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
} // namespace

QString SerialText(int tag) {
    // Tag 0 gives 1000, which is 3E8 in hexadecimal, so "000003E8".
    return QStringLiteral("%1").arg(SerialStart + tag, SerialDigits, HexBase, QLatin1Char('0')).toUpper();
}

Run Program(ControlledBoard &board, int baud, const QStringList &programArguments, ControlledBoard::Memory memory) {
    LineProcess cli;
    cli.Start(QStringLiteral(QUORVAN_CLI_EXECUTABLE),
              QStringList{QStringLiteral("-p"), board.path(), QStringLiteral("-b"), QString::number(baud),
                          QStringLiteral("--trace"), QStringLiteral("program")}
                  << programArguments
                  << QStringList{QStringLiteral("--count"), QString::number(Tags), QStringLiteral("--interval"),
                                 QString::number(PollInterval.count())});
    cli.WaitForErrors(QByteArray::fromStdString("| " + CommandTable::CodeText(Cmd::ReadSerial15693) + " "),
                      LineLimit); // polling, so that start-up is not counted

    const std::vector<std::chrono::milliseconds> delays = SpreadOverInterval(Tags);
    Run run;
    for (int tag = 0; tag < Tags; ++tag) {
        // The five delays are 20, 60, 100, 140 and 180 ms in shuffled order, so each wait lasts
        // 270 to 430 ms.
        Pause(PollInterval + DepartureMargin + delays[tag]);
        const LineProcess::Clock::time_point put = board.PutTag(TagUid(tag), memory);
        const LineProcess::Line done = cli.NextLine(LineLimit);
        if (done.text != ExpectedOk(tag))
            throw std::runtime_error("quorvan-cli program printed '" + done.text.toStdString() + "', not '" +
                                     ExpectedOk(tag).toStdString() + "'");
        run.tagSeconds.push_back(Seconds(done.readAt - put));
        board.RemoveTag();
    }
    cli.WaitForExit(LineLimit);

    run.framesPerTag = FramesPerTag(ReadTraceFrames(cli.Errors()));
    // Keeps tagSeconds and framesPerTag the same length, so that one index means the same tag in
    // both.
    if (run.framesPerTag.size() != Tags)
        throw std::runtime_error("The trace of quorvan-cli program shows " + std::to_string(run.framesPerTag.size()) +
                                 " tags, not " + std::to_string(Tags));
    return run;
}
} // namespace TagByTag
