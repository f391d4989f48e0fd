#include "NetworkDumpBench.h"

#include "BoardStart.h"
#include "Ser2netServer.h"

#include <stdexcept>

namespace {
constexpr int Baud = 57600;
}

NetworkDumpFigures MeasureNetworkDump() {
    PtyBoard board;
    StartBoard(board, {QStringLiteral("--pace")});
    Ser2netServer server;
    if (!server.start(board.path(), Baud))
        throw std::runtime_error(server.errorString().toStdString());
    return {.local = MeasureDumpThrough(board.path(), Baud),
            .socket = MeasureDumpThrough(server.socketAddress(), Baud),
            .rfc2217 = MeasureDumpThrough(server.rfc2217Address(), Baud)};
}
