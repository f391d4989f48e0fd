/*
 * Stamps events with the local time to the millisecond and finds how a run's readers failed.
 */
#include "operations/SharedRun.h"

#include <QDateTime>

QString StationTime() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

std::optional<CliError> RunEnd::FirstFailure() const {
    return failures.isEmpty() ? std::nullopt : std::optional(failures.first().second);
}

// Points into `failures`, so it is good only until that list changes; null when the port has no
// failure.
const CliError *RunEnd::FailureOf(const QString &port) const {
    for (const auto &[failed, error] : failures)
        if (failed == port)
            return &error;
    return nullptr;
}
