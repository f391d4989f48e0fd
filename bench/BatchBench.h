#pragma once

struct BatchFigures {
    int reads = 0; // by the raw loop, and by quorvan-cli batch over one connection
    int blocksPerRead = 0;
    int runs = 0; // of each; the figures come from medians
    double rawSecondsPerRead = 0;
    // The difference between a batch of reads + 1 reads and a batch of 1 read, per read: start-up, the
    // handshake and the ending of the process are taken out.
    double cliSecondsPerRead = 0;
    // The batch of 1 read from process start to exit: start-up, handshake, one read and the ending.
    double cliOneReadSeconds = 0;
};

// 62-block reads of the virtual board's tag by the raw loop and by `quorvan-cli batch`, in turn.
BatchFigures MeasureBatch();
