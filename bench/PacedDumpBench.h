#pragma once

#include <QString>

#include <cstddef>
#include <vector>

struct PacedDumpFigures {
    int baud = 0;
    int runs = 0; // the times are medians
    // From the first request sent to the last reply in, as quorvan-cli's trace times them.
    double exchangeSeconds = 0;
    // From process start to exit.
    double runSeconds = 0;
    std::size_t wireBytes = 0; // sent both ways, as the trace shows them on the wire
    double wireSeconds = 0;    // their time on the line at 10 bits per byte
};

// `quorvan-cli dump` of the whole tag of a virtual board that paces its line, at 19,200 and 57,600 baud,
// beside the wire time of the frames each dump exchanged.
std::vector<PacedDumpFigures> MeasurePacedDump();
// The same through the port given: a paced board's device, or a network address in front of one.
PacedDumpFigures MeasureDumpThrough(const QString &port, int baud);
