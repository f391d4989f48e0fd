#include "cli/RestoreReport.h"

#include "dumps/BlockRanges.h"

QJsonArray NumberArray(const std::vector<std::size_t> &numbers) {
    QJsonArray array;
    for (const std::size_t number : numbers)
        array.append(static_cast<int>(number));
    return array;
}

void AddRestoreReport(CliError &error, std::size_t stoppedAt, const std::vector<std::size_t> &verified,
                      const std::vector<std::size_t> &notVerified) {
    AddWriteStopReport(error, QStringLiteral("Restore"), stoppedAt, verified, notVerified);
}

void AddWriteStopReport(CliError &error, const QString &what, std::size_t stoppedAt,
                        const std::vector<std::size_t> &verified, const std::vector<std::size_t> &notVerified) {
    error.message += QStringLiteral(". %4 stopped at block %1. Written and verified: %2. "
                                    "Not verified (block %1 may be written or not): %3")
                         .arg(stoppedAt)
                         .arg(BlockRanges(verified), BlockRanges(notVerified), what);
    error.details.insert(QStringLiteral("verified"), NumberArray(verified));
    error.details.insert(QStringLiteral("notVerified"), NumberArray(notVerified));
}
