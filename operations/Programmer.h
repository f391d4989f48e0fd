#pragma once

#include "operations/ExitCodes.h"
#include "operations/FieldWatch.h"
#include "operations/Interruption.h"
#include "operations/RestoreReport.h"
#include "protocol/CommandSet.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class Session;

// Writes a template to one tag or card after another, each block read back, with a serial number of its own in
// one block when asked to. The template's identifier is not checked: it is meant for every tag.
class Programmer {
public:
    // A serial number's four bytes and the block that takes them.
    struct SerialBlock {
        std::size_t block;
        Tag15693::Block bytes;
    };
    // A tag's serial number, as it is shown, and the block that takes it, if one does.
    struct Serial {
        QString text;
        std::optional<SerialBlock> block;
    };

    // The blocks written, maybe written and verified on the tag, and what failed it.
    struct Outcome : WriteProgress {
        ExitCode code = ExitCode::Success; // what failed the tag
        QString reason;                    // why the tag failed
        QJsonObject details;               // what the failure adds for --json
        QString message;                   // the NDEF message meant for the tag, in one line; empty for none

        bool Ok() const { return code == ExitCode::Success; }
        // A stop asked for by Ctrl+C or a lost port fail the tag and end the run.
        bool EndsRun() const { return code == ExitCode::PortProblem || Interruption::IsStop(code); }
    };

    // Told the blocks written, maybe written and verified so far, each time they grow.
    using Progressed = std::function<void(const WriteProgress &progress)>;

    virtual ~Programmer() = default;

    // What the template is for, and how many blocks it has, of which a serial number may take one.
    virtual FieldWatch::Kind Kind() const = 0;
    virtual std::size_t BlockCount() const = 0;

    // A tag whose memory differs from the template's, that stops answering or is taken away fails with the
    // blocks written and verified so far. A stop asked for by Ctrl+C fails it at once, the block whose reply was
    // awaited as may be written.
    Outcome Program(Session &session, const FieldWatch::Identifier &identifier, const std::optional<Serial> &serial,
                    const Progressed &progressed) const {
        Outcome outcome;
        try {
            WriteAll(session, identifier, serial, outcome, progressed);
        } catch (const CliError &error) {
            outcome.code = error.code;
            outcome.reason = error.message;
            outcome.details = error.details;
        }
        return outcome;
    }

    // Whether the tag may hold its serial number once the outcome's writes went out: its block was written or may be.
    virtual bool MayHoldSerial(const Outcome &outcome, const Serial &serial) const {
        return serial.block && outcome.Reached(serial.block->block);
    }

private:
    // Writes every block, each through SendWrite, and adds each one read back the same to the outcome's `verified`,
    // telling `progressed` each time; throws CliError on a failure.
    virtual void WriteAll(Session &session, const FieldWatch::Identifier &identifier,
                          const std::optional<Serial> &serial, Outcome &progress,
                          const Progressed &progressed) const = 0;
};
