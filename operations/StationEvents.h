#pragma once

#include "operations/ExitCodes.h"
#include "operations/FieldWatch.h"
#include "operations/Programmer.h"
#include "operations/StationRecords.h"
#include "operations/StationTally.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// What the readers of a watch or a programming run tell as it happens, each stamped with its time and, where a reader
// saw it, its port as given. The program words them.
namespace StationEvents {
// A tag (card) came into a reader's field, or left it.
struct Arrived {
    QString time;
    QString port;
    FieldWatch::Identifier identifier;
};
struct Left {
    QString time;
    QString port;
    FieldWatch::Identifier identifier;
};
// A tag is about to be programmed, with the serial number it is to take, if any.
struct Found {
    QString time;
    QString port;
    QString uid;
    QString serial;
};
// The board acknowledged a block's write to the tag being programmed on the reader.
struct Written {
    QString port;
    std::size_t block;
};
// A block written to it read back the same (on a card: the card was seen again after it).
struct Verified {
    QString port;
    std::size_t block;
};
// The records say the tag was programmed already.
struct Skipped {
    QString time;
    QString port;
    QString uid;
};
// A tag was programmed or failed, and its record was kept: the record tells which (its `ok`).
struct Finished {
    StationRecords::Record record;
    Programmer::Outcome outcome;
};
// A tag whose record could not be kept, after another's record failed and ended the run.
struct Unkept {
    QString time;
    StationRecords::Record record;
    Programmer::Outcome outcome;
    CliError error;
};
// A reader failed for a reason other than a stop (its port was lost); the others go on.
struct ReaderLost {
    QString time;
    QString port;
    CliError error;
};
// The serial numbers are used up, the last one written being `lastSerial`.
struct UsedUp {
    QString time;
    QString lastSerial;
};
} // namespace StationEvents

using StationEvent =
    std::variant<StationEvents::Arrived, StationEvents::Left, StationEvents::Found, StationEvents::Written,
                 StationEvents::Verified, StationEvents::Skipped, StationEvents::Finished, StationEvents::Unkept,
                 StationEvents::ReaderLost, StationEvents::UsedUp>;
// Called from the reader's thread, one event at a time.
using StationListener = std::function<void(const StationEvent &event)>;

// A record the run could not keep, which ended it: the error, and the tag it tells of.
struct UnkeptRecord {
    CliError error;
    StationRecords::Record record;
    Programmer::Outcome outcome;
};

// What a run did, on each reader and on all, and how it ended.
struct StationSummary {
    struct Reader {
        QString port;
        StationTally tally;
        std::optional<CliError> failure;
    };
    StationTally total;
    QList<Reader> readers; // in the order the ports were given
    std::optional<ExitCode> stop;
    ExitCode code = ExitCode::Success;
};
