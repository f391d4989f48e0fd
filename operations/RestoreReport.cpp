/*
 * Puts what is known of a run of block writes into an error that is already at hand: each report
 * adds a sentence to its message and the block lists to its details as JSON arrays. The error is
 * changed in place and stays the caller's to raise. Both restore forms only name the run and pass
 * their lists on to the general report.
 */
#include "operations/RestoreReport.h"

#include "dumps/BlockRanges.h"

#include <algorithm>

QJsonArray NumberArray(const std::vector<std::size_t> &numbers) {
    QJsonArray array;
    // The cast is needed because QJsonValue has no constructor for std::size_t; the numbers must
    // fit an int.
    for (const std::size_t number : numbers)
        array.append(static_cast<int>(number));
    return array;
}

bool WriteProgress::Reached(std::size_t block) const {
    return std::ranges::find(written, block) != written.end() ||
           std::ranges::find(mayBeWritten, block) != mayBeWritten.end();
}

void AddBlockWriteReport(CliError &error, std::size_t block, const WriteProgress &progress) {
    // The progress is that of one block's write, so an empty `written` tells a request without a
    // good reply from an acknowledged one.
    const QString what = progress.Reached(block) ? progress.written.empty()
                                                       ? QStringLiteral("may be written: its request went out without "
                                                                        "a good reply")
                                                       : QStringLiteral("was written and not verified")
                                                 : QStringLiteral("was not written");
    error.message += QStringLiteral(". Block %1 %2").arg(block).arg(what);
    error.details.insert(QStringLiteral("written"), NumberArray(progress.written));
    error.details.insert(QStringLiteral("mayBeWritten"), NumberArray(progress.mayBeWritten));
    error.details.insert(QStringLiteral("verified"), NumberArray(progress.verified));
}

void AddRestoreReport(CliError &error, std::size_t stoppedAt, const std::vector<std::size_t> &verified,
                      const std::vector<std::size_t> &notVerified) {
    AddWriteStopReport(error, QStringLiteral("Restore"), std::vector<std::size_t>{stoppedAt}, verified, notVerified);
}

void AddRestoreReport(CliError &error, const std::vector<std::size_t> &mayBeWritten,
                      const std::vector<std::size_t> &verified, const std::vector<std::size_t> &notVerified) {
    AddWriteStopReport(error, QStringLiteral("Restore"), mayBeWritten, verified, notVerified);
}

void AddWriteStopReport(CliError &error, const QString &what, const std::vector<std::size_t> &mayBeWritten,
                        const std::vector<std::size_t> &verified, const std::vector<std::size_t> &notVerified) {
    const QString blocks = mayBeWritten.size() == 1 ? QStringLiteral("block ") : QStringLiteral("blocks ");
    // The first of `mayBeWritten` is named as the stop, so that list must not be empty. The first
    // arg fills %1, the lowest marker, and the second fills %2 to %5 in one pass, which is why
    // `what` comes last.
    error.message +=
        QStringLiteral(". %5 stopped at block %1. Written and verified: %2. "
                       "Not verified (%3 may be written or not): %4")
            .arg(mayBeWritten.front())
            .arg(BlockRanges(verified), blocks + BlockRanges(mayBeWritten), BlockRanges(notVerified), what);
    error.details.insert(QStringLiteral("verified"), NumberArray(verified));
    error.details.insert(QStringLiteral("notVerified"), NumberArray(notVerified));
}
