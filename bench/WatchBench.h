#pragma once

#include <cstddef>

struct WatchFigures {
    int baud = 0;
    int arrivals = 0;
    double intervalSeconds = 0; // how often quorvan-cli asks what is in the field
    // From the control line that put the tag in the field to quorvan-cli's "arrived" line, as the bench sees
    // them: the median and the longest.
    double medianSeconds = 0;
    double longestSeconds = 0;
    std::size_t exchangeBytes = 0;  // one poll that finds the tag, request and reply, as the trace shows them
    double exchangeWireSeconds = 0; // their time on the line at 10 bits per byte
};

// `quorvan-cli watch` against a virtual board that paces its line at 19,200 baud, a tag put in its field and
// taken away again and again at random points of the poll cycle.
WatchFigures MeasureWatch();
