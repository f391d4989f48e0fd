#pragma once

#include "operations/ExitCodes.h"
#include "operations/Interruption.h"

#include <QJsonArray>

#include <cstddef>
#include <vector>

// Block numbers as a JSON array.
QJsonArray NumberArray(const std::vector<std::size_t> &numbers);

// The blocks a run of writes reached, each list in the order of the writes: those the board acknowledged (status
// 00), those whose request went out without a good reply and so may have taken effect, and, of the acknowledged, those
// read back the same.
struct WriteProgress {
    std::vector<std::size_t> written;
    std::vector<std::size_t> mayBeWritten;
    std::vector<std::size_t> verified;

    bool Reached(std::size_t block) const;
};

// Runs one write request through `send`, which throws as Session does. An acknowledged block is added to `written`. A
// failure status is a refusal: the block is in neither list. Any other failure (no reply, only damaged ones, the port
// lost, a stop while the reply was awaited) may have come after the request took effect: the block is added to
// `mayBeWritten`. The error goes on. A stop asked for before is raised first, the block in neither list; once past
// that, the request goes out, and a stop that ends the wait for it to go out or for its reply leaves the block "may be
// written".
template <typename Send> void SendWrite(WriteProgress &progress, std::size_t block, Send &&send) {
    Interruption::StopIfRequested();
    const Interruption::Deferral sending;
    try {
        send();
    } catch (const CliError &error) {
        if (error.code != ExitCode::BoardFailure)
            progress.mayBeWritten.push_back(block);
        throw;
    }
    progress.written.push_back(block);
}

// Adds to the error that ended the write of one block what became of it, as a sentence and as "written",
// "mayBeWritten" and "verified" for --json: written (acknowledged) and not verified, may be written (its request went
// out without a good reply), or not written (refused).
void AddBlockWriteReport(CliError &error, std::size_t block, const WriteProgress &progress);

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
