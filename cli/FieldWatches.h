#pragma once

#include "cli/SharedRun.h"
#include "operations/FieldWatch.h"

#include <chrono>

// Watches the field of every reader, a line as a tag (card) arrives or leaves one, until stopped.
class FieldWatches : public SharedRun {
public:
    FieldWatches(FieldWatch::Kind kind, std::chrono::milliseconds interval, const QStringList &ports,
                 const Events &events)
        : SharedRun(ports, events), kind(kind), interval(interval) {}

    void RunReader(const QString &port, Session &session) override;

    // The watch ends only when it is stopped, which its exit code says, or when its readers failed.
    CommandResult Summary(std::optional<ExitCode> stop) const;

private:
    bool Abandoned() const;
    CommandResult Event(const QString &what, const FieldWatch::Identifier &identifier) const;

    FieldWatch::Kind kind;
    std::chrono::milliseconds interval;
    int arrivals = 0;
};
