#include "operations/ProgrammingStation.h"

#include "dumps/BlockRanges.h"
#include "operations/HexText.h"

#include <algorithm>
#include <numeric>
#include <set>

std::optional<QString> StationSettings::GoOnAfter(const QStringList &used, const QHash<QString, QString> &held) {
    if (!serials)
        return std::nullopt;
    for (const QString &text : used) {
        const std::optional<std::uint64_t> number = serials->Number(text);
        if (!number)
            return text;
        serials->ContinueAfter(*number);
    }
    for (auto own = held.begin(); own != held.end(); ++own) {
        const std::optional<std::uint64_t> number = serials->Number(own.value());
        if (!number)
            return own.value();
        this->held.insert(own.key(), *number);
    }
    return std::nullopt;
}

ProgrammingStation::ProgrammingStation(StationSettings settings, const QStringList &ports, StationListener listener)
    : SharedRun(ports, std::move(listener)), programmer(std::move(settings.programmer)), count(settings.count),
      again(settings.again), interval(settings.interval) {
    shared.With([&](StationRun &run) {
        run.serials = std::move(settings.serials);
        run.held = std::move(settings.held);
        run.records = settings.records;
    });
}

void ProgrammingStation::RunReader(const QString &port, Session &session) {
    FieldWatch field(session, programmer->Kind(), interval);
    std::optional<Identifier> taken; // the tag last taken, as long as it stays in the field
    while (!Over()) {
        const std::optional<Identifier> now = field.Next();
        if (now != taken)
            taken.reset();
        if (now && !taken && Take(port, session, *now))
            taken = now;
    }
}

// A stopped run is not a finished one, whatever its tags did; a reader that failed says so all the same.
StationSummary ProgrammingStation::Summary(std::optional<ExitCode> stop) const {
    return shared.With([&](const StationRun &run) {
        StationSummary summary;
        for (const QString &port : ports) {
            const StationTally tally = run.tallies.value(port);
            const CliError *failure = run.FailureOf(port);
            summary.readers.append({port, tally, failure ? std::optional(*failure) : std::nullopt});
            summary.total += tally;
        }
        summary.stop = stop;
        const std::optional<CliError> failure = run.FirstFailure();
        summary.code = failure                    ? failure->code
                       : stop                     ? *stop
                       : summary.total.failed > 0 ? ExitCode::BoardFailure
                                                  : ExitCode::Success;
        return summary;
    });
}

std::optional<UnkeptRecord> ProgrammingStation::Unkept() const {
    return shared.With([](const StationRun &run) { return run.unkept; });
}

bool ProgrammingStation::AnySeen() const {
    return shared.With([](const StationRun &run) {
        return std::any_of(run.tallies.begin(), run.tallies.end(),
                           [](const StationTally &tally) { return tally.Seen() > 0; });
    });
}

// Programs the tag unless the records say it is done; says whether it was taken, or is to wait for room under
// the count or for a serial number another reader's tag may give back.
bool ProgrammingStation::Take(const QString &port, Session &session, const Identifier &identifier) {
    std::optional<Numbered> serial;
    const Turn turn = shared.With([&](StationRun &run) { return Begin(run, port, HexText(identifier), serial); });
    if (turn == Turn::Program)
        Program(port, session, identifier, serial);
    return turn != Turn::Wait;
}

ProgrammingStation::Turn ProgrammingStation::Begin(StationRun &run, const QString &port, const QString &uidText,
                                                   std::optional<Numbered> &serial) const {
    if (run.records && run.records->Programmed(uidText) && !again) {
        ++run.tallies[port].skipped;
        listener(StationEvents::Skipped{StationTime(), port, uidText});
        return Turn::Skip;
    }
    const bool holdsOne = run.held.contains(uidText);
    if ((count > 0 && Succeeded(run) + run.inFlight >= count) ||
        (run.serials && !holdsOne && !run.serials->Available()))
        return Turn::Wait;
    if (run.serials) {
        const std::uint64_t number = holdsOne ? run.held.value(uidText) : run.serials->Take();
        const std::optional<std::size_t> block = run.serials->Block();
        serial = Numbered{
            number,
            {run.serials->Text(number),
             block ? std::optional(Programmer::SerialBlock{*block, run.serials->Bytes(number)}) : std::nullopt}};
    }
    ++run.inFlight;
    listener(StationEvents::Found{StationTime(), port, uidText, serial ? serial->serial.text : QString()});
    return Turn::Program;
}

// The number is the tag's, and recorded with it, once it may be on the tag; so is the message.
void ProgrammingStation::Program(const QString &port, Session &session, const Identifier &identifier,
                                 const std::optional<Numbered> &serial) {
    // Each block is told once, the first time it is written and verified: a block written again is not told again.
    std::set<std::size_t> toldWritten;
    std::set<std::size_t> toldVerified;
    const auto progressed = [&](const WriteProgress &progress) {
        shared.With([&](StationRun &) {
            for (const std::size_t block : progress.written)
                if (toldWritten.insert(block).second)
                    listener(StationEvents::Written{port, block});
            for (const std::size_t block : progress.verified)
                if (toldVerified.insert(block).second)
                    listener(StationEvents::Verified{port, block});
        });
    };
    const Programmer::Outcome outcome =
        programmer->Program(session, identifier, serial ? std::optional(serial->serial) : std::nullopt, progressed);
    const bool used = serial && (outcome.Ok() || programmer->MayHoldSerial(outcome, serial->serial));
    const bool sent = outcome.Ok() || !outcome.written.empty() || !outcome.mayBeWritten.empty();
    const StationRecords::Record record{StationTime(),
                                        HexText(identifier),
                                        used ? serial->serial.text : QString(),
                                        outcome.Ok(),
                                        BlockRanges(outcome.verified),
                                        outcome.reason,
                                        port,
                                        BlockRanges(outcome.mayBeWritten),
                                        sent ? outcome.message : QString()};
    shared.With([&](StationRun &run) { End(run, record, serial, outcome); });
    if (outcome.EndsRun())
        throw CliError(outcome.code, outcome.reason);
}

void ProgrammingStation::End(StationRun &run, const StationRecords::Record &record,
                             const std::optional<Numbered> &serial, const Programmer::Outcome &outcome) const {
    --run.inFlight;
    StationTally &tally = run.tallies[record.reader];
    ++(outcome.Ok() ? tally.succeeded : tally.failed);
    if (serial)
        Settle(run, record, serial->number, outcome);
    if (!Keep(run, record, outcome))
        return;
    listener(StationEvents::Finished{record, outcome});
    if (count > 0 && Succeeded(run) == count)
        run.over = true;
    else if (run.serials && !run.serials->Available() && run.inFlight == 0)
        UsedUp(run);
}

// A number that may be on the tag is never another's: the tag that succeeded keeps it, and gets it again when it is
// programmed again; one that failed gets it again when it comes back, unless it was swapped for another card meanwhile,
// or may have been, its last blocks written since it was last seen: either card may hold the number then, and neither
// gets it again. A number never sent goes back for the next tag, unless the tag holds it from before.
void ProgrammingStation::Settle(StationRun &run, const StationRecords::Record &record, std::uint64_t number,
                                const Programmer::Outcome &outcome) {
    if (record.ok) {
        run.held.insert(record.uid, number);
        run.lastSerial = record.serial;
    } else if (record.serial.isEmpty()) {
        if (!run.held.contains(record.uid))
            run.serials->GiveBack(number);
    } else if (outcome.details.contains(QStringLiteral("cardChanged")) ||
               outcome.details.contains(QStringLiteral("unconfirmed"))) {
        run.held.remove(record.uid);
    } else {
        run.held.insert(record.uid, number);
    }
}

void ProgrammingStation::UsedUp(StationRun &run) const {
    run.over = true;
    listener(StationEvents::UsedUp{StationTime(), run.lastSerial});
}

int ProgrammingStation::Succeeded(const StationRun &run) {
    return std::accumulate(run.tallies.begin(), run.tallies.end(), 0,
                           [](int sum, const StationTally &tally) { return sum + tally.succeeded; });
}

// A record that cannot be kept ends the run, and what became of its tag is told with the error, since it is told
// nowhere else. Says whether the record was kept.
bool ProgrammingStation::Keep(StationRun &run, const StationRecords::Record &record,
                              const Programmer::Outcome &outcome) const {
    if (!run.records)
        return true;
    try {
        run.records->Append(record);
        return true;
    } catch (const CliError &error) {
        if (run.unkept) // the run ends with the first; a tag another reader was writing meanwhile is told here
            listener(StationEvents::Unkept{StationTime(), record, outcome, error});
        else
            run.unkept = UnkeptRecord{error, record, outcome};
        run.over = true;
        return false;
    }
}
