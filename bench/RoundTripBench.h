#pragma once

#include <vector>

struct RoundTripFigures {
    int reads = 0; // by each side
    int blocksPerRead = 0;
    double toolReadsPerSecond = 0;
    double hiddenToolReadsPerSecond = 0; // the window hidden, so that it paints nothing
    double rawReadsPerSecond = 0;
    std::vector<double> hostLatenciesMs; // one per read by the shown window
};

// ISO15693 block reads against a virtual board on a pseudo-terminal, by the tool's window (shown, then
// hidden) and by a raw write-then-read loop, in alternating rounds so that all see the same load.
RoundTripFigures MeasureRoundTrip();
