#pragma once

#include "BatchBench.h"
#include "CodecBench.h"
#include "IdleBench.h"
#include "NdefProgramBench.h"
#include "NetworkDumpBench.h"
#include "PacedDumpBench.h"
#include "ProgramBench.h"
#include "RoundTripBench.h"
#include "SerialBench.h"
#include "StartupBench.h"
#include "StationRateBench.h"
#include "WatchBench.h"

#include <optional>
#include <ostream>

// The figures of the parts that were measured.
struct BenchResults {
    std::optional<CodecFigures> codec;
    std::optional<RoundTripFigures> roundTrip;
    std::optional<BatchFigures> batch;
    std::optional<SerialFigures> serial;
    std::optional<std::vector<PacedDumpFigures>> pacedDump;
    std::optional<NetworkDumpFigures> networkDump;
    std::optional<std::vector<ProgramFigures>> program;
    std::optional<StationRateFigures> stationRate;
    std::optional<std::vector<NdefProgramFigures>> ndefProgram;
    std::optional<StationRateFigures> ndefStationRate;
    std::optional<WatchFigures> watch;
    std::optional<IdleFigures> idle;
    std::optional<StartupComparison> startup;
};

// Prints every figure measured, beside its floor or peer and its target, as one Markdown table.
void PrintTable(const BenchResults &results, std::ostream &out);
