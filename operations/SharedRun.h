#pragma once

#include "operations/Guarded.h"
#include "operations/ReaderThreads.h"
#include "operations/StationEvents.h"

#include <QList>

#include <optional>
#include <utility>

// How the readers of a run ended so far, part of what they share.
struct RunEnd {
    bool over = false;
    QList<std::pair<QString, CliError>> failures; // the port of each reader that failed, in the order they did

    // The first reader to fail, and how: it says the run failed, even when it was stopped since.
    std::optional<CliError> FirstFailure() const;
    const CliError *FailureOf(const QString &port) const;
};

// The time an event is stamped with.
QString StationTime();

// What the readers of a run share: `State`, a RunEnd with what the run adds, reached through its lock only, and the
// listener its events go to, told with the lock held so that they come one at a time. Its functions may be called
// from every reader's thread.
template <typename State> class SharedRun : public ReaderGroup {
public:
    SharedRun(const QStringList &ports, StationListener listener) : ports(ports), listener(std::move(listener)) {}

    void ReaderFailed(const QString &port, const CliError &error) override {
        shared.With([&](State &state) {
            state.failures.append({port, error});
            listener(StationEvents::ReaderLost{StationTime(), port, error});
        });
    }
    void Abandon() override {
        shared.With([](State &state) { state.over = true; });
    }

protected:
    bool Over() const {
        return shared.With([](const State &state) { return state.over; });
    }

    const QStringList ports; // in the order given
    const StationListener listener;
    Guarded<State> shared;
};
