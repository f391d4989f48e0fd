#pragma once

// Processor time, in seconds per minute, that the running window uses while nobody touches it.
struct IdleFigures {
    double notConnected = 0;
    double connected = 0;
};

// Watches quorvan-host (not connected) and the same window connected to a virtual board, side by side over
// the same idle minute.
IdleFigures MeasureIdle();
