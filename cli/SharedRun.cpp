#include "cli/SharedRun.h"

#include <QDateTime>

QString SharedRun::Now() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

void SharedRun::ReaderFailed(const QString &port, const CliError &error) {
    const std::lock_guard lock(mutex);
    failures.append({port, error});
    events({{{QStringLiteral("time"), Now()},
             {QStringLiteral("reader"), port},
             {QStringLiteral("error"), error.message},
             {QStringLiteral("exit"), static_cast<int>(error.code)}},
            {QStringLiteral("Reader %1 failed: %2").arg(port, error.message)}});
}

void SharedRun::Abandon() {
    const std::lock_guard lock(mutex);
    over = true;
}

std::optional<CliError> SharedRun::FirstFailure() const {
    return failures.isEmpty() ? std::nullopt : std::optional(failures.first().second);
}

const CliError *SharedRun::FailureOf(const QString &port) const {
    for (const auto &[failed, error] : failures)
        if (failed == port)
            return &error;
    return nullptr;
}
