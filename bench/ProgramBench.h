#pragma once

#include <cstddef>
#include <vector>

struct ProgramFigures {
    int baud = 0;
    int tags = 0;               // the times are medians over them
    double intervalSeconds = 0; // how often quorvan-cli asks what is in the field
    // From the control line that put the tag in the field to quorvan-cli's OK line for it, as the bench sees them.
    double tagSeconds = 0;
    // From the poll that found the tag to the last block read back, as quorvan-cli's trace times them.
    double exchangeSeconds = 0;
    std::size_t wireBytes = 0; // the frames of one tag, both ways, as the trace shows them on the wire
    double wireSeconds = 0;    // their time on the line at 10 bits per byte
};

// `quorvan-cli program` of a dump with a serial number, tag after tag, against a virtual board that paces
// its line and whose field the bench changes, at 19,200 and 57,600 baud, beside the wire time of the frames
// each tag needed.
std::vector<ProgramFigures> MeasureProgram();
