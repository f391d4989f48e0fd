#pragma once

#include <cstddef>

// Throughput of a piece of the codec beside a plain copy of the same bytes, in MB/s (10^6 bytes a second).
struct Throughput {
    double codecMBps = 0;
    double copyMBps = 0;
};

struct CodecFigures {
    Throughput encoding; // request frames built from command and payload
    // A long stream of reply frames turned back into replies: once a stream much larger than the
    // processor's caches, so that the copy runs at memory bandwidth, and once a stream that stays in cache.
    Throughput assemblyFromMemory;
    Throughput assemblyInCache;
    std::size_t fromMemoryBytes = 0;
    std::size_t inCacheBytes = 0;
};

// Runs the micro-benchmarks (medians of several repetitions, interleaved at random).
CodecFigures MeasureCodec();
