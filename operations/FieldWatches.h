#pragma once

#include "operations/FieldWatch.h"
#include "operations/SharedRun.h"

#include <chrono>

// What the readers of a watch share.
struct FieldWatchRun : RunEnd {
    int arrivals = 0;
};

// Watches the field of every reader, an event as a tag (card) arrives or leaves one, until stopped.
class FieldWatches : public SharedRun<FieldWatchRun> {
public:
    FieldWatches(FieldWatch::Kind kind, std::chrono::milliseconds interval, const QStringList &ports,
                 StationListener listener)
        : SharedRun(ports, std::move(listener)), kind(kind), interval(interval) {}

    void RunReader(const QString &port, Session &session) override;

    // The watch ends only when it is stopped, which its exit code says, or when its readers failed.
    struct Summary {
        int arrivals;
        ExitCode code;
    };
    Summary Ended(std::optional<ExitCode> stop) const;

private:
    FieldWatch::Kind kind;
    std::chrono::milliseconds interval;
};
