#pragma once

struct SerialFigures {
    int runs = 0; // of each program; the figures are medians
    double cliSeconds = 0;
    double scriptSeconds = 0; // the pySerial script doing the same exchange
};

// One `quorvan-cli serial` and one pySerial script doing the same exchange (open, 0xA0, 0xA4, print the
// identifier) against the virtual board, each timed from process start to exit, in turn.
SerialFigures MeasureSerial();
