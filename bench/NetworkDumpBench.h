#pragma once

#include "PacedDumpBench.h"
#include "Ser2netServer.h"

#include <vector>

// quorvan-cli dump of one paced board at 57,600 baud, on its device and through ser2net on 127.0.0.1 by both
// kinds of network address, measured side by side in one run: with ser2net passing the board's bytes on at
// once, as docs/cli.md configures it, and with its default gathering of them.
struct NetworkDumpFigures {
    struct Through {
        const char *kind; // socket:// or rfc2217://
        Ser2netServer::Forwarding forwarding;
        PacedDumpFigures figures;
    };
    PacedDumpFigures local;
    std::vector<Through> network;
};

NetworkDumpFigures MeasureNetworkDump();
