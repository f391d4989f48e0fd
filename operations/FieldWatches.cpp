/*
 * Turns each reader's repeated field answers into arrival and departure events, and sums the run
 * up at its end.
 */
#include "operations/FieldWatches.h"

void FieldWatches::RunReader(const QString &port, Session &session) {
    FieldWatch field(session, kind, interval);
    std::optional<FieldWatch::Identifier> present;
    while (!Over()) {
        const std::optional<FieldWatch::Identifier> now = field.Next();
        if (now == present)
            continue;
        // A tag exchanged for another between two questions gives both events, the old one's
        // departure first, inside one With().
        shared.With([&](FieldWatchRun &run) {
            if (present)
                listener(StationEvents::Left{StationTime(), port, *present});
            if (now) {
                listener(StationEvents::Arrived{StationTime(), port, *now});
                ++run.arrivals;
            }
        });
        present = now;
    }
}

FieldWatches::Summary FieldWatches::Ended(std::optional<ExitCode> stop) const {
    return shared.With([&](const FieldWatchRun &run) {
        const std::optional<CliError> failure = run.FirstFailure();
        // A reader's failure outranks the stop that ended the run.
        return Summary{run.arrivals, failure ? failure->code : stop.value_or(ExitCode::Success)};
    });
}
