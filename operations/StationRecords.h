#pragma once

#include <QString>

// Where a programming run keeps a record of each tag it tried, as the program keeps it (the CLI: a CSV file it
// goes on with from one run to the next). The readers of a run share it, one at a time.
class StationRecords {
public:
    struct Record {
        QString time;
        QString uid;
        QString serial; // the number the tag may hold; empty when the run writes none or its block was never sent
        bool ok = false;
        QString verified;     // the blocks written and read back, as ranges
        QString reason;       // why it failed
        QString reader;       // the port as given
        QString mayBeWritten; // the blocks whose write went out without a good reply, as ranges
        QString message;      // the NDEF message the tag may hold, in one line; empty when none was sent
    };

    virtual ~StationRecords() = default;

    // Whether a record says the tag was programmed.
    virtual bool Programmed(const QString &uid) const = 0;
    // Throws CliError when the record cannot be kept whole.
    virtual void Append(const Record &record) = 0;
};
