#pragma once

#include <vector>

struct RoundTripFigures {
    int reads = 0; // by the raw loop and by the window in each of its ways
    int blocksPerRead = 0;
    double rawReadsPerSecond = 0;
    // The window shown, reading the same blocks again and again, as an operator repeats a read.
    double toolReadsPerSecond = 0;
    // The window shown, the first block alternating, so that every reply changes the result field (and
    // the bench changes the first-block field): both are painted anew for every read.
    double changingToolReadsPerSecond = 0;
    // The window hidden, reading the same blocks: the link and the reply handlers without painting.
    double hiddenToolReadsPerSecond = 0;
    // One per changing read, where every reply puts new text in the result field.
    std::vector<double> hostLatenciesMs;
};

// ISO15693 block reads against a virtual board on a pseudo-terminal, by a raw write-then-read loop and by
// the tool's window in each of its ways, in alternating rounds so that all see the same load.
RoundTripFigures MeasureRoundTrip();
