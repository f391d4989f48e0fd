#include "ResultTable.h"

#include "Statistics.h"
#include "protocol/WireTime.h"

#include <iomanip>
#include <sstream>
#include <string>

namespace {
constexpr double MinAssemblyMBps = 100;
constexpr double MaxRoundTripTimeRatio = 1.5;
constexpr double MaxSerialTimeOverScript = 0.5;
constexpr double MaxDumpTimeOverWire = 1.05;
constexpr double MaxNetworkDumpOverLocal = 1.10;
constexpr double MaxProgramTimeOverWire = 1.05;
constexpr double MinStationRateOverOneReader = 3.8;
constexpr double MinNdefStationRateOverOneReader = 7.5;
constexpr double MaxMedianLatencyMs = 0.5;
constexpr double MaxP99LatencyMs = 2;
constexpr double MaxIdleSecondsPerMinute = 0.1;
constexpr double MillisecondsPerSecond = 1000;
constexpr double BytesPerMB = 1e6;

struct Row {
    std::string measure;
    std::string tool;
    std::string reference = "–";
    std::string comparison = "–";
    std::string target = "–";
    std::string met = "–";
};

std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string Met(bool met) {
    return met ? "yes" : "**no**";
}

std::string Percent(double share) {
    return Fixed(share * 100, 1) + " % of copy";
}

std::string Megabytes(std::size_t bytes) {
    return Fixed(static_cast<double>(bytes) / BytesPerMB, bytes < BytesPerMB ? 3 : 0) + " MB";
}

std::vector<Row> CodecRows(const CodecFigures &codec) {
    const double encodingShare = codec.encoding.codecMBps / codec.encoding.copyMBps;
    const double memoryShare = codec.assemblyFromMemory.codecMBps / codec.assemblyFromMemory.copyMBps;
    const double cacheShare = codec.assemblyInCache.codecMBps / codec.assemblyInCache.copyMBps;
    return {
        {"Request encoding (BuildFrame, one request of each command), MB/s", Fixed(codec.encoding.codecMBps, 0),
         "memcpy " + Fixed(codec.encoding.copyMBps, 0), Percent(encodingShare)},
        {"Receive assembly (Feed in 4 KiB chunks), " + Megabytes(codec.fromMemoryBytes) +
             " stream of replies: copy at memory bandwidth, MB/s",
         Fixed(codec.assemblyFromMemory.codecMBps, 0), "memcpy " + Fixed(codec.assemblyFromMemory.copyMBps, 0),
         Percent(memoryShare), "> 100 MB/s", Met(codec.assemblyFromMemory.codecMBps > MinAssemblyMBps)},
        {"Receive assembly, the same on a " + Megabytes(codec.inCacheBytes) + " stream held in cache, MB/s",
         Fixed(codec.assemblyInCache.codecMBps, 0), "memcpy " + Fixed(codec.assemblyInCache.copyMBps, 0),
         Percent(cacheShare)},
    };
}

std::string TimesRawTime(double toolReadsPerSecond, double rawReadsPerSecond) {
    return Fixed(rawReadsPerSecond / toolReadsPerSecond, 2) + " × the raw time";
}

std::vector<Row> RoundTripRows(const RoundTripFigures &trip) {
    const double timeRatio = trip.rawReadsPerSecond / trip.toolReadsPerSecond;
    const double medianMs = Median(trip.hostLatenciesMs);
    const double p99Ms = Percentile(trip.hostLatenciesMs, 0.99);
    const std::string raw = "raw loop " + Fixed(trip.rawReadsPerSecond, 0);
    return {
        {"Round trip, " + std::to_string(trip.reads) + " reads of the same " + std::to_string(trip.blocksPerRead) +
             " blocks, reads/s",
         Fixed(trip.toolReadsPerSecond, 0), raw, TimesRawTime(trip.toolReadsPerSecond, trip.rawReadsPerSecond),
         "≤ 1.5 × the raw time", Met(timeRatio <= MaxRoundTripTimeRatio)},
        {"Round trip, first block alternating so that every reply repaints the result field, reads/s",
         Fixed(trip.changingToolReadsPerSecond, 0), raw,
         TimesRawTime(trip.changingToolReadsPerSecond, trip.rawReadsPerSecond)},
        {"Round trip, same blocks, window hidden (nothing painted), reads/s", Fixed(trip.hiddenToolReadsPerSecond, 0),
         raw, TimesRawTime(trip.hiddenToolReadsPerSecond, trip.rawReadsPerSecond)},
        {"Host latency, reply's last bytes read → new text in the result field, median, ms", Fixed(medianMs, 3), "–",
         "–", "< 0.5 ms", Met(medianMs < MaxMedianLatencyMs)},
        {"Host latency, 99th percentile, ms", Fixed(p99Ms, 3), "–", "–", "< 2 ms", Met(p99Ms < MaxP99LatencyMs)},
    };
}

std::vector<Row> BatchRows(const BatchFigures &batch) {
    const double toolReadsPerSecond = 1 / batch.cliSecondsPerRead;
    const double rawReadsPerSecond = 1 / batch.rawSecondsPerRead;
    const std::string runs = ", medians of " + std::to_string(batch.runs) + " runs";
    return {
        {"quorvan-cli batch, " + std::to_string(batch.reads) + " reads of " + std::to_string(batch.blocksPerRead) +
             " blocks over one connection (start-up and handshake taken out)" + runs + ", reads/s",
         Fixed(toolReadsPerSecond, 0), "raw loop " + Fixed(rawReadsPerSecond, 0),
         TimesRawTime(toolReadsPerSecond, rawReadsPerSecond)},
        {"quorvan-cli batch of 1 read, process start to exit (start-up, handshake, the read)" + runs + ", ms",
         Fixed(batch.cliOneReadSeconds * MillisecondsPerSecond, 1)},
    };
}

std::vector<Row> SerialRows(const SerialFigures &serial) {
    const double ratio = serial.cliSeconds / serial.scriptSeconds;
    return {
        {"quorvan-cli serial (0xA0, 0xA4, identifier printed), process start to exit, median of " +
             std::to_string(serial.runs) + " runs, ms",
         Fixed(serial.cliSeconds * MillisecondsPerSecond, 1),
         "pySerial script " + Fixed(serial.scriptSeconds * MillisecondsPerSecond, 1), Fixed(ratio, 2) + " × the script",
         "≤ 0.5 × the script", Met(ratio <= MaxSerialTimeOverScript)},
    };
}

std::string Milliseconds(double seconds) {
    return Fixed(seconds * MillisecondsPerSecond, 1);
}

std::string WireFigure(double seconds, std::size_t bytes) {
    return "wire time " + Milliseconds(seconds) + " (" + std::to_string(bytes) + " bytes)";
}

std::vector<Row> PacedDumpRows(const std::vector<PacedDumpFigures> &dumps) {
    std::vector<Row> rows;
    for (const PacedDumpFigures &dump : dumps) {
        const std::string wire = WireFigure(dump.wireSeconds, dump.wireBytes);
        const std::string what = "quorvan-cli dump of the whole tag, board paced at " + std::to_string(dump.baud) +
                                 " baud, median of " + std::to_string(dump.runs) + " runs, ";
        const double exchangeRatio = dump.exchangeSeconds / dump.wireSeconds;
        rows.push_back({what + "first request sent → last reply in, ms",
                        Fixed(dump.exchangeSeconds * MillisecondsPerSecond, 1), wire,
                        Fixed(exchangeRatio, 3) + " × the wire time", "≤ 1.05 × the wire time",
                        Met(exchangeRatio <= MaxDumpTimeOverWire)});
        rows.push_back({what + "process start to exit, ms", Fixed(dump.runSeconds * MillisecondsPerSecond, 1), wire,
                        Fixed(dump.runSeconds / dump.wireSeconds, 3) + " × the wire time"});
    }
    return rows;
}

std::vector<Row> NetworkDumpRows(const NetworkDumpFigures &dumps) {
    std::vector<Row> rows;
    const std::string what = "quorvan-cli dump of the whole tag, board paced at " + std::to_string(dumps.local.baud) +
                             " baud, median of " + std::to_string(dumps.local.runs) + " runs, process start to exit";
    const std::string local = Fixed(dumps.local.runSeconds * MillisecondsPerSecond, 1) + " ms on the device";
    for (const NetworkDumpFigures::Through &through : dumps.network) {
        const double ratio = through.figures.runSeconds / dumps.local.runSeconds;
        const bool atOnce = through.forwarding == Ser2netServer::Forwarding::AtOnce;
        Row row{what + ", through ser2net on 127.0.0.1 as " + through.kind +
                    (atOnce ? " (chardelay: false)" : " (ser2net's default chardelay)") + ", ms",
                Fixed(through.figures.runSeconds * MillisecondsPerSecond, 1), local,
                Fixed(ratio, 3) + " × the local dump"};
        if (atOnce) {
            row.target = "≤ 1.10 × the local dump";
            row.met = Met(ratio <= MaxNetworkDumpOverLocal);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> ProgramRows(const std::vector<ProgramFigures> &programs) {
    std::vector<Row> rows;
    for (const ProgramFigures &program : programs) {
        const std::string what = "quorvan-cli program of a 64-block template with a serial number, board paced at " +
                                 std::to_string(program.baud) + " baud, median of " + std::to_string(program.tags) +
                                 " tags, ";
        const std::string wire = WireFigure(program.wireSeconds, program.wireBytes);
        const double limit = MaxProgramTimeOverWire * program.wireSeconds + program.intervalSeconds;
        rows.push_back({what + "tag put in the field → its OK line, ms", Milliseconds(program.tagSeconds),
                        wire + ", poll interval " + Milliseconds(program.intervalSeconds),
                        Fixed(program.tagSeconds / program.wireSeconds, 3) + " × the wire time",
                        "≤ 1.05 × the wire time + the interval = " + Milliseconds(limit),
                        Met(program.tagSeconds <= limit)});
        rows.push_back({what + "poll that found the tag → last block read back (trace), ms",
                        Milliseconds(program.exchangeSeconds), wire,
                        Fixed(program.exchangeSeconds / program.wireSeconds, 3) + " × the wire time"});
    }
    return rows;
}

std::string Readers(const StationRateFigures &station) {
    const std::string readers = std::to_string(station.readers) + " readers";
    if (station.networkReaders == 0)
        return readers;
    return readers + " (" + std::to_string(station.networkReaders) + " behind one ser2net on 127.0.0.1, rfc2217://)";
}

Row StationRateRow(const StationRateFigures &station, const std::string &what, double minRatio) {
    const double ratio = station.readersPerMinute / station.oneReaderPerMinute;
    return {"quorvan-cli program " + what + " with " + Readers(station) + ", boards paced at " +
                std::to_string(station.baud) + " baud, " + std::to_string(station.tagsPerReader) +
                " tags on each, first tag put → last OK line, tags per minute",
            Fixed(station.readersPerMinute, 1),
            "one reader " + Fixed(station.oneReaderPerMinute, 1),
            Fixed(ratio, 2) + " × one reader",
            "≥ " + Fixed(minRatio, 1) + " × one reader",
            Met(ratio >= minRatio)};
}

std::vector<Row> StationRateRows(const StationRateFigures &station) {
    return {StationRateRow(station, "of a 64-block template", MinStationRateOverOneReader)};
}

std::vector<Row> NdefStationRateRows(const StationRateFigures &station) {
    return {StationRateRow(station, "--ndef-uri on blank tags", MinNdefStationRateOverOneReader)};
}

double WireSeconds(std::size_t bytes, int baud) {
    return std::chrono::duration<double>(WireTime::Of(bytes, baud)).count();
}

std::vector<Row> NdefProgramRows(const std::vector<NdefProgramFigures> &programs) {
    std::vector<Row> rows;
    for (const NdefProgramFigures &program : programs) {
        const std::string what = "quorvan-cli program --ndef-uri of a " + std::to_string(program.messageBytes) +
                                 "-byte URI message made for each tag (" + std::to_string(program.blocks) +
                                 " blocks with the container), blank 64-block tags, board paced at " +
                                 std::to_string(program.baud) + " baud, median of " + std::to_string(program.tags) +
                                 " tags, ";
        const double least = WireSeconds(program.leastBytes, program.baud);
        const double withRead = WireSeconds(program.leastBytes + program.readBeforeBytes, program.baud);
        const double traced = WireSeconds(program.tracedBytes, program.baud);
        const double limit = MaxProgramTimeOverWire * least + program.intervalSeconds;
        const double limitWithRead = MaxProgramTimeOverWire * withRead + program.intervalSeconds;
        rows.push_back({what + "tag put in the field → its OK line, ms", Milliseconds(program.tagSeconds),
                        "least traffic: " + WireFigure(least, program.leastBytes) + " + " +
                            std::to_string(program.readBeforeBytes) + " bytes read before writing (" +
                            Milliseconds(withRead) + " with them), poll interval " +
                            Milliseconds(program.intervalSeconds),
                        Fixed(program.tagSeconds / least, 3) + " × the least wire time",
                        "≤ 1.05 × the least wire time + the interval = " + Milliseconds(limit) +
                            " (with the read before writing " + Milliseconds(limitWithRead) + ")",
                        Met(program.tagSeconds <= limit)});
        const std::string check = program.difference.empty()
                                      ? "the least traffic and the read before writing, " +
                                            std::to_string(program.tagsAsComputed) + " tags of " +
                                            std::to_string(program.tags)
                                      : "**" + std::to_string(program.tags - program.tagsAsComputed) + " tags of " +
                                            std::to_string(program.tags) + " differ**: " + program.difference;
        rows.push_back({what + "poll that found the tag → last block read back (trace), ms",
                        Milliseconds(program.exchangeSeconds),
                        "trace " + WireFigure(traced, program.tracedBytes) + ": " + check,
                        Fixed(program.exchangeSeconds / traced, 3) + " × the trace's wire time"});
    }
    return rows;
}

std::vector<Row> WatchRows(const WatchFigures &watch) {
    const std::string what = "quorvan-cli watch --interval " + Fixed(watch.intervalSeconds * MillisecondsPerSecond, 0) +
                             ", board paced at " + std::to_string(watch.baud) + " baud, tag put in the field → " +
                             "its arrived line, ";
    const std::string reference = "poll interval " + Milliseconds(watch.intervalSeconds) + ", one poll's " +
                                  WireFigure(watch.exchangeWireSeconds, watch.exchangeBytes);
    const double limit = watch.intervalSeconds + watch.exchangeWireSeconds;
    return {
        {what + "median of " + std::to_string(watch.arrivals) + " arrivals, ms", Milliseconds(watch.medianSeconds),
         reference, Fixed(watch.medianSeconds / limit, 3) + " × the interval + one poll",
         "≤ the interval + one poll = " + Milliseconds(limit), Met(watch.medianSeconds <= limit)},
        {what + "longest of the " + std::to_string(watch.arrivals) + ", ms", Milliseconds(watch.longestSeconds),
         reference, Fixed(watch.longestSeconds / limit, 3) + " × the interval + one poll"},
    };
}

std::vector<Row> IdleRows(const IdleFigures &idle) {
    return {
        {"Idle processor time over a minute, window not connected, s (counted in 0.01 s ticks)",
         Fixed(idle.notConnected, 2), "–", "–", "< 0.1 s", Met(idle.notConnected < MaxIdleSecondsPerMinute)},
        {"Idle processor time over a minute, window connected, s (counted in 0.01 s ticks)", Fixed(idle.connected, 2),
         "–", "–", "< 0.1 s", Met(idle.connected < MaxIdleSecondsPerMinute)},
    };
}

std::vector<Row> StartupRows(const StartupComparison &startup) {
    const std::string launches = ", median of " + std::to_string(startup.launches) + " starts";
    const double timeRatio = startup.tool.seconds / startup.cutecom.seconds;
    const double floorRatio = startup.tool.seconds / startup.floor.seconds;
    const double memoryRatio = startup.tool.peakResidentMB / startup.cutecom.peakResidentMB;
    const double floorMemoryRatio = startup.tool.peakResidentMB / startup.floor.peakResidentMB;
    const std::string toolMs = Fixed(startup.tool.seconds * MillisecondsPerSecond, 0);
    const std::string toolMB = Fixed(startup.tool.peakResidentMB, 1);
    return {
        {"Start-up, launch → window shown" + launches + ", ms", toolMs,
         "bare window " + Fixed(startup.floor.seconds * MillisecondsPerSecond, 0),
         Fixed(floorRatio, 2) + " × the bare window"},
        {"Start-up, launch → window shown" + launches + ", ms", toolMs,
         "cutecom " + Fixed(startup.cutecom.seconds * MillisecondsPerSecond, 0), Fixed(timeRatio, 2) + " × cutecom",
         "≤ cutecom", Met(timeRatio <= 1)},
        {"Peak resident memory (VmHWM) after start-up" + launches + ", MB", toolMB,
         "bare window " + Fixed(startup.floor.peakResidentMB, 1), Fixed(floorMemoryRatio, 2) + " × the bare window"},
        {"Peak resident memory (VmHWM) after start-up" + launches + ", MB", toolMB,
         "cutecom " + Fixed(startup.cutecom.peakResidentMB, 1), Fixed(memoryRatio, 2) + " × cutecom", "≤ cutecom",
         Met(memoryRatio <= 1)},
    };
}

void PrintRow(const Row &row, std::ostream &out) {
    out << "| " << row.measure << " | " << row.tool << " | " << row.reference << " | " << row.comparison << " | "
        << row.target << " | " << row.met << " |\n";
}
} // namespace

void PrintTable(const BenchResults &results, std::ostream &out) {
    out << "| Measure | Tool | Floor or peer | Tool against it | Target | Met |\n"
        << "|---|---|---|---|---|---|\n";
    std::vector<Row> rows;
    const auto append = [&rows](const auto &figures, auto makeRows) {
        if (figures) {
            const std::vector<Row> part = makeRows(*figures);
            rows.insert(rows.end(), part.begin(), part.end());
        }
    };
    append(results.codec, CodecRows);
    append(results.roundTrip, RoundTripRows);
    append(results.batch, BatchRows);
    append(results.serial, SerialRows);
    append(results.pacedDump, PacedDumpRows);
    append(results.networkDump, NetworkDumpRows);
    append(results.program, ProgramRows);
    append(results.stationRate, StationRateRows);
    append(results.ndefProgram, NdefProgramRows);
    append(results.ndefStationRate, NdefStationRateRows);
    append(results.watch, WatchRows);
    append(results.idle, IdleRows);
    append(results.startup, StartupRows);
    for (const Row &row : rows)
        PrintRow(row, out);
}
