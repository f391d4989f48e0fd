#pragma once

#include "PacedDumpBench.h"

// quorvan-cli dump of one paced board at 57,600 baud, on its device and through ser2net on 127.0.0.1 by both
// kinds of network address, measured side by side in one run.
struct NetworkDumpFigures {
    PacedDumpFigures local;
    PacedDumpFigures socket;
    PacedDumpFigures rfc2217;
};

NetworkDumpFigures MeasureNetworkDump();
