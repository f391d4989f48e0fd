#pragma once

#include "ControlledBoard.h"
#include "TraceFrames.h"

#include <QString>
#include <QStringList>

#include <vector>

// `quorvan-cli --trace program`, tag after tag, against one paced board whose field the bench changes: each tag put
// a poll interval and a part of another after the last was taken away, the parts spread evenly over the interval, so
// that the tags arrive at points spread over the poll cycle.
namespace TagByTag {
inline constexpr int Tags = 5;
inline constexpr int SerialStart = 1000;

struct Run {
    std::vector<double> tagSeconds; // from the control line that put each tag to its OK line
    // The frames of each tag, in order: the poll that found it (request and reply), then everything up to the next
    // poll.
    std::vector<std::vector<TracedFrame>> framesPerTag;
};

// Runs `quorvan-cli -p BOARD -b BAUD --trace program ARGUMENTS --count 5 --interval 200` on tags 0 to 4, each put
// with that memory, and checks that each gets its OK line with the serial number SerialStart + n; throws otherwise.
Run Program(ControlledBoard &board, int baud, const QStringList &programArguments,
            ControlledBoard::Memory memory = ControlledBoard::Memory::Kept);

// The serial number of the nth tag (from 0), as the OK line prints it: 8 hexadecimal digits.
QString SerialText(int tag);
} // namespace TagByTag
