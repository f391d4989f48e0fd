#include "cli/StationCommands.h"

#include "cli/CommandCall.h"
#include "cli/FieldWatches.h"
#include "cli/HexArgument.h"
#include "cli/OptionNames.h"
#include "cli/ProgrammingStation.h"
#include "operations/Interruption.h"

#include <optional>

namespace StationCommands {
namespace {
constexpr int MaxIntervalMs = 60000;

std::chrono::milliseconds Interval(const CommandCall &call) {
    if (!call.Has(Opt::Interval))
        return FieldWatch::DefaultInterval;
    return std::chrono::milliseconds(
        NumberArgument(Opt::Dashed(Opt::Interval), call.Value(Opt::Interval), 1, MaxIntervalMs));
}

// Runs the loop until a stop is asked for, which ends it without an error; says whether it was stopped.
template <typename Loop> std::optional<ExitCode> UntilStopped(Loop loop) {
    try {
        loop();
    } catch (const CliError &error) {
        if (!Interruption::IsStop(error.code))
            throw;
        return error.code;
    }
    return std::nullopt;
}

// Runs the readers of the command line: one in this thread on the command's own session, several each in its own.
// A single reader's failure is the run's, as it always was.
std::optional<ExitCode> RunOnReaders(const CommandContext &context, ReaderGroup &group) {
    if (context.options.ports.size() > 1)
        return RunReaders(context.options, group);
    return UntilStopped([&] { group.RunReader(context.options.ports.value(0).text, context.board()); });
}
} // namespace

CommandResult Watch(const CommandContext &context) {
    FieldWatches watches(context.call.Has(Opt::Card) ? FieldWatch::Kind::Card : FieldWatch::Kind::Tag,
                         Interval(context.call), context.options.PortNames(), context.events);
    const std::optional<ExitCode> stop = RunOnReaders(context, watches);
    return watches.Summary(stop);
}

CommandResult Program(const CommandContext &context) {
    ProgrammingStation station(context.call, Interval(context.call), context.options.PortNames(), context.events);
    const auto fail = [&](const CliError &error) {
        if (station.AnySeen()) { // what was done before the run failed, as the result of a command reads
            CommandResult summary = station.Summary(std::nullopt);
            summary.json.insert(QStringLiteral("command"), context.call.name);
            summary.json.insert(QStringLiteral("ok"), false);
            context.events(summary);
        }
        throw error;
    };
    std::optional<ExitCode> stop;
    try {
        stop = RunOnReaders(context, station);
    } catch (const CliError &error) {
        fail(error);
    }
    if (station.LogFailure())
        fail(*station.LogFailure());
    return station.Summary(stop);
}
} // namespace StationCommands
