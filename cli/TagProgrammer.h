#pragma once

#include "cli/ExitCodes.h"
#include "cli/Interruption.h"
#include "dumps/TagDump.h"
#include "protocol/CommandSet.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class Session;

// Writes a template to one tag after another, each block read back, with a serial number of its own in one
// block when asked to. The template's identifier is not checked: it is meant for every tag.
class TagProgrammer {
public:
    struct SerialBlock {
        std::size_t block;
        Tag15693::Block data;
    };

    struct Outcome {
        ExitCode code = ExitCode::Success; // what failed the tag
        std::vector<std::size_t> verified; // blocks written and read back the same
        QString reason;                    // why the tag failed

        bool Ok() const { return code == ExitCode::Success; }
        // A stop asked for by Ctrl+C or a lost port fail the tag and end the run.
        bool EndsRun() const { return code == ExitCode::PortProblem || Interruption::IsStop(code); }
    };

    // The template's blocks must be of the size the board writes.
    explicit TagProgrammer(const TagDump &templateDump);

    // A tag whose memory differs from the template's, that stops answering or is taken away fails with the
    // blocks verified so far. A stop asked for by Ctrl+C fails it between two blocks.
    Outcome Program(Session &session, const Tag15693::Uid &uid, const std::optional<SerialBlock> &serial) const;

private:
    void WriteAll(Session &session, const Tag15693::Uid &uid, const std::optional<SerialBlock> &serial,
                  Outcome &outcome) const;

    const TagDump &dump;
};
