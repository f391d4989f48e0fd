#pragma once

#include "cli/ExitCodes.h"

#include <QJsonArray>

#include <cstddef>
#include <vector>

// Block numbers as a JSON array.
QJsonArray NumberArray(const std::vector<std::size_t> &numbers);

// Adds to the error that stopped a restore at a block which blocks were written and verified before it and which
// not (the block it stopped at first, which may be written or not): in the message, and as "verified" and
// "notVerified" for --json.
void AddRestoreReport(CliError &error, std::size_t stoppedAt, const std::vector<std::size_t> &verified,
                      const std::vector<std::size_t> &notVerified);
// The same, where several blocks written may be written or not: those the restore wrote since it last made sure of
// the card, and the one it stopped at.
void AddRestoreReport(CliError &error, const std::vector<std::size_t> &mayBeWritten,
                      const std::vector<std::size_t> &verified, const std::vector<std::size_t> &notVerified);
// The same for any run of block writes, `what` naming it ("The format"); the blocks in the order of their writes.
void AddWriteStopReport(CliError &error, const QString &what, const std::vector<std::size_t> &mayBeWritten,
                        const std::vector<std::size_t> &verified, const std::vector<std::size_t> &notVerified);
