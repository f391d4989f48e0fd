#pragma once

#include "operations/FieldWatch.h"
#include "operations/Programmer.h"
#include "operations/SerialNumbers.h"
#include "operations/SharedRun.h"
#include "operations/StationEvents.h"
#include "operations/StationRecords.h"
#include "operations/StationTally.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// How a programming run is set up, as the program's options or form give it.
struct StationSettings {
    std::unique_ptr<Programmer> programmer; // the template, a tag's or a card's
    // The serial numbers, one a tag, gone on after those the records used; none when the run writes none.
    std::optional<SerialNumbers> serials;
    // By identifier, the serial number a tag may hold, as the records say: a tag that failed gets it again, and so
    // does one programmed again.
    QHash<QString, std::uint64_t> held;
    int count = 0;      // the tags to program; 0: as many as come
    bool again = false; // a tag the records say was programmed is programmed again
    std::chrono::milliseconds interval = FieldWatch::DefaultInterval;
    StationRecords *records = nullptr; // where each tag tried is recorded, if anywhere; it must outlive the run

    // Goes on from the records of earlier runs: after the serial numbers they `used`, and with the number each tag
    // may hold (`held`, by identifier), as the records write them. Says the first text that is no number
    // of the serial numbers' format, if any.
    std::optional<QString> GoOnAfter(const QStringList &used, const QHash<QString, QString> &held);
};

// What the readers of a programming run share.
struct StationRun : RunEnd {
    std::optional<SerialNumbers> serials;
    StationRecords *records = nullptr;
    QHash<QString, StationTally> tallies; // by port
    QHash<QString, std::uint64_t> held;   // by identifier, the serial number a tag may hold
    int inFlight = 0;                     // tags being programmed
    QString lastSerial;                   // as the last tag programmed took it
    std::optional<UnkeptRecord> unkept;   // the first record the records could not take
};

// One programming run: the template, the serial numbers, the records, and the readers' fields they are written to.
// The serial numbers, the count and the records are shared by the readers, each number taken by one tag at a time
// and kept by a tag that may hold it.
class ProgrammingStation : public SharedRun<StationRun> {
public:
    ProgrammingStation(StationSettings settings, const QStringList &ports, StationListener listener);

    // Programs the tags put on the reader until the run is over: `count` succeeded, the serial numbers are used up,
    // or a record could not be kept.
    void RunReader(const QString &port, Session &session) override;

    // What the run did, on each reader; a record that could not be kept or a reader that failed is the run's
    // failure.
    StationSummary Summary(std::optional<ExitCode> stop) const;

    // A record that could not be kept ended the run with its error.
    std::optional<UnkeptRecord> Unkept() const;
    bool AnySeen() const;

private:
    using Identifier = FieldWatch::Identifier;
    enum class Turn { Skip, Wait, Program };
    // The serial number a tag takes, as it is shown and as its block holds it.
    struct Numbered {
        std::uint64_t number;
        Programmer::Serial serial;
    };

    bool Take(const QString &port, Session &session, const Identifier &identifier);
    Turn Begin(StationRun &run, const QString &port, const QString &uidText, std::optional<Numbered> &serial) const;
    void Program(const QString &port, Session &session, const Identifier &identifier,
                 const std::optional<Numbered> &serial);
    void End(StationRun &run, const StationRecords::Record &record, const std::optional<Numbered> &serial,
             const Programmer::Outcome &outcome) const;
    static void Settle(StationRun &run, const StationRecords::Record &record, std::uint64_t number,
                       const Programmer::Outcome &outcome);
    void UsedUp(StationRun &run) const;
    static int Succeeded(const StationRun &run);
    bool Keep(StationRun &run, const StationRecords::Record &record, const Programmer::Outcome &outcome) const;

    const std::unique_ptr<const Programmer> programmer;
    const int count;
    const bool again;
    const std::chrono::milliseconds interval;
};
