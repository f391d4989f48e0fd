#include "NetworkDumpBench.h"

#include "BoardStart.h"

#include <stdexcept>

namespace {
constexpr int Baud = 57600;
}

NetworkDumpFigures MeasureNetworkDump() {
    PtyBoard board;
    StartBoard(board, {QStringLiteral("--pace")});
    NetworkDumpFigures dumps{.local = MeasureDumpThrough(board.path(), Baud), .network = {}};
    for (const auto forwarding : {Ser2netServer::Forwarding::AtOnce, Ser2netServer::Forwarding::Gathered}) {
        Ser2netServer server;
        if (!server.start(board.path(), Baud, forwarding))
            throw std::runtime_error(server.errorString().toStdString());
        dumps.network.push_back({"socket://", forwarding, MeasureDumpThrough(server.socketAddress(), Baud)});
        dumps.network.push_back({"rfc2217://", forwarding, MeasureDumpThrough(server.rfc2217Address(), Baud)});
    }
    return dumps;
}
