#include "cli/ProgrammingStation.h"

#include "cli/CardCommands.h"
#include "cli/CommandCall.h"
#include "cli/DumpFile.h"
#include "cli/HexArgument.h"
#include "cli/OptionNames.h"
#include "dumps/BlockRanges.h"
#include "operations/CardProgrammer.h"
#include "operations/RestoreReport.h"
#include "operations/TagProgrammer.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <numeric>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr int MaxCount = 1000000;
const QString Bell = QStringLiteral("\a");

bool StandardOutputIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout));
#else
    return isatty(STDOUT_FILENO);
#endif
}

QString StopText(ExitCode stop) {
    return stop == ExitCode::Interrupted ? QStringLiteral("Interrupted (Ctrl+C): ")
                                         : QStringLiteral("Stopped by a request to terminate: ");
}

// Why a tag failed and what became of its blocks: those the board acknowledged, those whose request went out without
// a good reply, and of the acknowledged those read back the same.
QString FailureText(const StationLog::Record &record, const Programmer::Outcome &outcome) {
    return QStringLiteral("%1; written: %2; may be written: %3; verified: %4")
        .arg(record.reason, BlockRanges(outcome.written), record.mayBeWritten, record.verified);
}

// The template's kind, a tag's or a card's, says what the run programs.
std::unique_ptr<Programmer> ProgrammerFor(const CommandCall &call) {
    const QString path = call.arguments[0];
    AnyDump dump = LoadDump(path, std::nullopt);
    if (auto *tag = std::get_if<TagDump>(&dump)) {
        if (call.Has(Opt::Key) || call.Has(Opt::KeyType))
            BadInput(QStringLiteral("%1 is a tag dump: %2 and %3 are for a card template")
                         .arg(path, Opt::Dashed(Opt::Key), Opt::Dashed(Opt::KeyType)));
        return std::make_unique<TagProgrammer>(std::move(*tag), path);
    }
    return std::make_unique<CardProgrammer>(std::get<CardDump>(std::move(dump)), CardCommands::Access(call, 0), path);
}
} // namespace

ProgrammingStation::ProgrammingStation(const CommandCall &call, std::chrono::milliseconds interval,
                                       const QStringList &ports, const Events &events)
    : SharedRun(ports, events), programmer(ProgrammerFor(call)),
      serials(SerialNumbers::FromCall(call, programmer->BlockCount())),
      count(call.Has(Opt::Count) ? NumberArgument(Opt::Dashed(Opt::Count), call.Value(Opt::Count), 1, MaxCount) : 0),
      again(call.Has(Opt::Again)), interval(interval) {
    const auto *card = dynamic_cast<const CardProgrammer *>(programmer.get());
    if (serials && card && !card->Writes(serials->Block()))
        BadInput(QStringLiteral("%1 %2 is not a data block the card template writes")
                     .arg(Opt::Dashed(Opt::SerialBlock))
                     .arg(serials->Block()));
    if (call.Has(Opt::Log))
        OpenLog(call.Value(Opt::Log));
    if (serials)
        serials->RequireFor(count);
}

// The log goes on from where it ended: its serial numbers are used, and an unfinished last record is cut off.
void ProgrammingStation::OpenLog(const QString &path) {
    if (path == StandardStream)
        BadInput(QStringLiteral("%1 takes a file, not standard output").arg(Opt::Dashed(Opt::Log)));
    log.emplace(path);
    if (log->CutBytes() > 0)
        events({{{QStringLiteral("time"), Now()},
                 {QStringLiteral("log"), log->Path()},
                 {QStringLiteral("cutBytes"), log->CutBytes()}},
                {QStringLiteral("The log %1 ended in an unfinished record, as a crash or a full disk leaves one: "
                                "its %2 bytes were cut off")
                     .arg(log->Path())
                     .arg(log->CutBytes())}});
    if (!serials)
        return;
    serials->ContinueAfter(log->SerialsUsed());
    for (auto own = log->SerialsHeld().begin(); own != log->SerialsHeld().end(); ++own)
        held.insert(own.key(), serials->Number(own.value()));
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

CommandResult ProgrammingStation::Summary(std::optional<ExitCode> stop) const {
    const std::lock_guard lock(mutex);
    StationTally total;
    for (const StationTally &tally : tallies)
        total += tally;
    QStringList lines{(stop ? StopText(*stop) : QString()) + total.Text()};
    QJsonObject json = total.Json();
    if (stop)
        json.insert(QStringLiteral("stopped"), static_cast<int>(*stop));
    if (names.Several())
        AddEachReader(lines, json);
    // A stopped run is not a finished one, whatever its tags did; a reader that failed says so all the same.
    const std::optional<CliError> failure = FirstFailure();
    const ExitCode code = failure            ? failure->code
                          : stop             ? *stop
                          : total.failed > 0 ? ExitCode::BoardFailure
                                             : ExitCode::Success;
    return {json, lines, code};
}

bool ProgrammingStation::AnySeen() const {
    const std::lock_guard lock(mutex);
    return std::any_of(tallies.begin(), tallies.end(), [](const StationTally &tally) { return tally.Seen() > 0; });
}

QString ProgrammingStation::IdentifierKey() const {
    return programmer->Kind() == FieldWatch::Kind::Tag ? QStringLiteral("uid") : QStringLiteral("card");
}

bool ProgrammingStation::Over() const {
    const std::lock_guard lock(mutex);
    return over;
}

// Programs the tag unless the log says it is done; says whether it was taken, or is to wait for room under
// --count or for a serial number another reader's tag may give back.
bool ProgrammingStation::Take(const QString &port, Session &session, const Identifier &identifier) {
    std::optional<std::uint64_t> serial;
    const Turn turn = Begin(port, HexText(identifier), serial);
    if (turn == Turn::Program)
        Program(port, session, identifier, serial);
    return turn != Turn::Wait;
}

ProgrammingStation::Turn ProgrammingStation::Begin(const QString &port, const QString &uidText,
                                                   std::optional<std::uint64_t> &serial) {
    const std::lock_guard lock(mutex);
    if (log && log->Programmed(uidText) && !again) {
        ++tallies[port].skipped;
        Tell({{{QStringLiteral("time"), Now()},
               {IdentifierKey(), uidText},
               {QStringLiteral("result"), QStringLiteral("skipped")}},
              {QStringLiteral("SKIP %1 (programmed already, as %2 says; take it away)").arg(uidText, log->Path())}},
             port);
        return Turn::Skip;
    }
    const bool holdsOne = held.contains(uidText);
    if ((count > 0 && Succeeded() + inFlight >= count) || (serials && !holdsOne && !serials->Available()))
        return Turn::Wait;
    if (serials)
        serial = holdsOne ? held.value(uidText) : serials->Take();
    ++inFlight;
    return Turn::Program;
}

// The number is the tag's, and logged with it, once its block was written or may be.
void ProgrammingStation::Program(const QString &port, Session &session, const Identifier &identifier,
                                 const std::optional<std::uint64_t> &number) {
    const std::optional<Programmer::SerialBlock> serialBlock =
        number ? std::optional(Programmer::SerialBlock{serials->Block(), serials->Bytes(*number)}) : std::nullopt;
    const Programmer::Outcome outcome = programmer->Program(session, identifier, serialBlock);
    const bool used = number && outcome.Reached(serials->Block());
    End(port,
        {Now(), HexText(identifier), used ? serials->Text(*number) : QString(), outcome.Ok(),
         BlockRanges(outcome.verified), outcome.reason, port, BlockRanges(outcome.mayBeWritten)},
        number, outcome);
    if (outcome.EndsRun())
        throw CliError(outcome.code, outcome.reason);
}

void ProgrammingStation::End(const QString &port, const StationLog::Record &record,
                             const std::optional<std::uint64_t> &number, const Programmer::Outcome &outcome) {
    const std::lock_guard lock(mutex);
    --inFlight;
    StationTally &tally = tallies[port];
    ++(outcome.Ok() ? tally.succeeded : tally.failed);
    if (number)
        Settle(record, *number, outcome);
    if (log && !AppendToLog(record, outcome))
        return;
    Tell(Report(record, outcome), port);
    if (count > 0 && Succeeded() == count)
        over = true;
    else if (serials && !serials->Available() && inFlight == 0)
        UsedUp();
}

// A number that may be on the tag is never another's: the tag that succeeded keeps it, and one that failed gets it
// again when it comes back, unless it was swapped for another card meanwhile, or may have been, its last blocks
// written since it was last seen: either card may hold the number then, and neither gets it again. A number never sent
// goes back for the next tag, unless the tag holds it from before.
void ProgrammingStation::Settle(const StationLog::Record &record, std::uint64_t number,
                                const Programmer::Outcome &outcome) {
    if (record.ok) {
        held.remove(record.uid);
        lastSerial = record.serial;
    } else if (record.serial.isEmpty()) {
        if (!held.contains(record.uid))
            serials->GiveBack(number);
    } else if (outcome.details.contains(QStringLiteral("cardChanged")) ||
               outcome.details.contains(QStringLiteral("unconfirmed"))) {
        held.remove(record.uid);
    } else {
        held.insert(record.uid, number);
    }
}

void ProgrammingStation::UsedUp() {
    over = true;
    events({{{QStringLiteral("time"), Now()}, {QStringLiteral("lastSerial"), lastSerial}},
            {QStringLiteral("The serial numbers are used up: %1 was the last one written").arg(lastSerial)}});
}

int ProgrammingStation::Succeeded() const {
    return std::accumulate(tallies.begin(), tallies.end(), 0,
                           [](int sum, const StationTally &tally) { return sum + tally.succeeded; });
}

// A record the log cannot take ends the run; the message says what became of the tag, since it is told nowhere
// else. Says whether the record was written.
bool ProgrammingStation::AppendToLog(const StationLog::Record &record, const Programmer::Outcome &outcome) {
    try {
        log->Append(record);
        return true;
    } catch (CliError &error) {
        const QString serial =
            record.serial.isEmpty() ? QString() : QStringLiteral(" with serial number ") + record.serial;
        if (error.message.endsWith(u'.')) // Windows ends its reasons with one: "Disk full."
            error.message.chop(1);
        const QString what =
            programmer->Kind() == FieldWatch::Kind::Tag ? QStringLiteral("Tag") : QStringLiteral("Card");
        error.message += record.ok ? QStringLiteral(". %1 %2 was programmed%3 and verified, but is not in the log")
                                         .arg(what, record.uid, serial)
                                   : QStringLiteral(". %1 %2 failed%3 (%4) and is not in the log")
                                         .arg(what, record.uid, serial, FailureText(record, outcome));
        if (logFailure) // the run ends with the first; a tag another reader was writing meanwhile is told here
            Tell({{{QStringLiteral("time"), Now()}, {QStringLiteral("error"), error.message}}, {error.message}},
                 record.reader);
        else
            logFailure = error;
        over = true;
        return false;
    }
}

CommandResult ProgrammingStation::Report(const StationLog::Record &record, const Programmer::Outcome &outcome) const {
    QJsonObject json{{QStringLiteral("time"), record.time},
                     {IdentifierKey(), record.uid},
                     {QStringLiteral("result"), record.ok ? QStringLiteral("ok") : QStringLiteral("failed")},
                     {QStringLiteral("written"), NumberArray(outcome.written)},
                     {QStringLiteral("mayBeWritten"), NumberArray(outcome.mayBeWritten)},
                     {QStringLiteral("verified"), NumberArray(outcome.verified)}};
    if (!record.serial.isEmpty())
        json.insert(QStringLiteral("serial"), record.serial);
    if (!record.ok)
        json.insert(QStringLiteral("error"), record.reason);
    for (auto detail = outcome.details.begin(); detail != outcome.details.end(); ++detail)
        json.insert(detail.key(), detail.value());
    const QString who = record.serial.isEmpty() ? record.uid : record.serial + u' ' + record.uid;
    const QString line =
        record.ok ? QStringLiteral("OK %1").arg(who)
                  : QStringLiteral("%1FAIL %2 (%3)")
                        .arg(StandardOutputIsTerminal() ? Bell : QString(), who, FailureText(record, outcome));
    return {json, {line}};
}

// A line and an object a reader, in the order the ports were given.
void ProgrammingStation::AddEachReader(QStringList &lines, QJsonObject &json) const {
    QJsonArray readers;
    for (const QString &port : names.ports) {
        const StationTally tally = tallies.value(port);
        QJsonObject reader = tally.Json();
        reader.insert(QStringLiteral("reader"), port);
        QString line = QStringLiteral("  %1: %2").arg(port, tally.Text());
        if (const CliError *failure = FailureOf(port)) {
            reader.insert(QStringLiteral("error"), failure->message);
            reader.insert(QStringLiteral("exit"), static_cast<int>(failure->code));
            line += QStringLiteral("; failed: ") + failure->message;
        }
        readers.append(reader);
        lines << line;
    }
    json.insert(QStringLiteral("readers"), readers);
}
