#pragma once

#include "cli/CommandResult.h"
#include "cli/ReaderNames.h"
#include "cli/ReaderThreads.h"

#include <QList>

#include <mutex>
#include <optional>
#include <utility>

// What the readers of a run share besides their work: how each ended, the output, and the end of the run. Its
// functions may be called from every reader's thread.
class SharedRun : public ReaderGroup {
public:
    SharedRun(const QStringList &ports, const Events &events) : names(ports), events(events) {}

    void ReaderFailed(const QString &port, const CliError &error) override;
    void Abandon() override;

    // The time an event is stamped with.
    static QString Now();

protected:
    // Tells the event, naming the reader when there are several. Only with the lock held.
    void Tell(const CommandResult &event, const QString &port) const { events(names.Named(event, port)); }
    // The first reader to fail, and how: it says the run failed, even when it was stopped since.
    std::optional<CliError> FirstFailure() const;
    const CliError *FailureOf(const QString &port) const;

    mutable std::mutex mutex;
    const ReaderNames names;
    const Events &events;
    bool over = false;
    QList<std::pair<QString, CliError>> failures; // the port of each reader that failed, in the order they did
};
