#pragma once

#include "CodecBench.h"
#include "IdleBench.h"
#include "RoundTripBench.h"
#include "StartupBench.h"

#include <ostream>

struct BenchResults {
    CodecFigures codec;
    RoundTripFigures roundTrip;
    IdleFigures idle;
    StartupComparison startup;
};

// Prints every figure, beside its floor or peer and its target, as one Markdown table.
void PrintTable(const BenchResults &results, std::ostream &out);
