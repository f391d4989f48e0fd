#include "cli/StationCommands.h"

#include "cli/CardCommands.h"
#include "cli/CardProgrammer.h"
#include "cli/CommandLine.h"
#include "cli/DumpFile.h"
#include "cli/FieldWatch.h"
#include "cli/HexArgument.h"
#include "cli/Interruption.h"
#include "cli/OptionNames.h"
#include "cli/RestoreReport.h"
#include "cli/SerialNumbers.h"
#include "cli/StationLog.h"
#include "cli/TagProgrammer.h"
#include "dumps/BlockRanges.h"

#include <QDateTime>
#include <QJsonArray>

#include <cstdio>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace StationCommands {
namespace {
using Identifier = FieldWatch::Identifier;
constexpr int MaxIntervalMs = 60000;
constexpr int MaxCount = 1000000;
const QString Bell = QStringLiteral("\a");

QString Now() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

std::chrono::milliseconds Interval(const CommandCall &call) {
    if (!call.Has(Opt::Interval))
        return FieldWatch::DefaultInterval;
    return std::chrono::milliseconds(
        NumberArgument(Opt::Dashed(Opt::Interval), call.Value(Opt::Interval), 1, MaxIntervalMs));
}

bool StandardOutputIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout));
#else
    return isatty(STDOUT_FILENO);
#endif
}

// Runs the loop until a stop is asked for, which ends it without an error; says whether it was stopped.
template <typename Loop> std::optional<ExitCode> UntilStopped(Loop loop) {
    try {
        loop();
    } catch (const CliError &error) {
        if (!Interruption::IsStop(error.code))
            throw;
        return error.code;
    }
    return std::nullopt;
}

CommandResult FieldEvent(const QString &what, FieldWatch::Kind kind, const Identifier &identifier) {
    const QString time = Now();
    const QString id = HexText(identifier);
    return {{{QStringLiteral("time"), time},
             {QStringLiteral("event"), what},
             {kind == FieldWatch::Kind::Tag ? QStringLiteral("uid") : QStringLiteral("serial"), id}},
            {QStringLiteral("%1 %2 %3").arg(time, what, id)}};
}

// What a programming run did so far.
struct Tally {
    int succeeded = 0;
    int failed = 0;
    int skipped = 0;

    int Seen() const { return succeeded + failed + skipped; }

    CommandResult Summary(std::optional<ExitCode> stop) const {
        QString line = QStringLiteral("%1 programmed, %2 failed, %3 skipped").arg(succeeded).arg(failed).arg(skipped);
        if (stop)
            line.prepend(*stop == ExitCode::Interrupted ? QStringLiteral("Interrupted (Ctrl+C): ")
                                                        : QStringLiteral("Stopped by a request to terminate: "));
        QJsonObject json{{QStringLiteral("succeeded"), succeeded},
                         {QStringLiteral("failed"), failed},
                         {QStringLiteral("skipped"), skipped}};
        if (stop)
            json.insert(QStringLiteral("stopped"), static_cast<int>(*stop));
        // A stopped run is not a finished one, whatever its tags did.
        const ExitCode code = stop ? *stop : failed > 0 ? ExitCode::BoardFailure : ExitCode::Success;
        return {json, {line}, code};
    }
};

// One programming run: the template, the serial numbers, the log, and the field they are written to.
class Station {
public:
    Station(Session &session, const CommandCall &call, const Events &events)
        : programmer(ProgrammerFor(call)), serials(SerialNumbers::FromCall(call, programmer->BlockCount())),
          count(call.Has(Opt::Count) ? NumberArgument(Opt::Dashed(Opt::Count), call.Value(Opt::Count), 1, MaxCount)
                                     : 0),
          again(call.Has(Opt::Again)), field(session, programmer->Kind(), Interval(call)), session(session),
          events(events) {
        const auto *card = dynamic_cast<const CardProgrammer *>(programmer.get());
        if (serials && card && !card->Writes(serials->Block()))
            BadInput(
                QStringLiteral("--serial-block %1 is not a data block the card template writes").arg(serials->Block()));
        if (call.Has(Opt::Log)) {
            if (call.Value(Opt::Log) == StandardStream)
                BadInput(QStringLiteral("--log takes a file, not standard output"));
            log.emplace(call.Value(Opt::Log));
            if (log->CutBytes() > 0)
                events(
                    {{{QStringLiteral("time"), Now()},
                      {QStringLiteral("log"), log->Path()},
                      {QStringLiteral("cutBytes"), log->CutBytes()}},
                     {QStringLiteral("The log %1 ended in an unfinished record, as a crash or a full disk leaves one: "
                                     "its %2 bytes were cut off")
                          .arg(log->Path())
                          .arg(log->CutBytes())}});
            if (serials)
                serials->ContinueAfter(log->SerialsUsed());
        }
        if (serials)
            serials->RequireFor(count);
    }

    // Programs tags until `count` succeeded, forever without a count.
    void Run() {
        std::optional<Identifier> present;
        for (;;) {
            const Identifier uid = present ? *present : field.WaitForArrival();
            Take(uid);
            if (count > 0 && tally.succeeded == count)
                return;
            if (serials && !serials->Available()) {
                events(
                    {{{QStringLiteral("time"), Now()}, {QStringLiteral("lastSerial"), lastSerial}},
                     {QStringLiteral("The serial numbers are used up: %1 was the last one written").arg(lastSerial)}});
                return;
            }
            present = field.WaitForDeparture(uid);
        }
    }

    const Tally &Done() const { return tally; }

private:
    // The template's kind, a tag's or a card's, says what the run programs.
    static std::unique_ptr<Programmer> ProgrammerFor(const CommandCall &call) {
        const QString path = call.arguments[0];
        AnyDump dump = LoadDump(path, std::nullopt);
        if (auto *tag = std::get_if<TagDump>(&dump)) {
            if (call.Has(Opt::Key) || call.Has(Opt::KeyType))
                BadInput(QStringLiteral("%1 is a tag dump: --key and --key-type are for a card template").arg(path));
            return std::make_unique<TagProgrammer>(std::move(*tag), path);
        }
        return std::make_unique<CardProgrammer>(std::get<CardDump>(std::move(dump)), CardCommands::Access(call, 0),
                                                path);
    }

    QString IdentifierKey() const {
        return programmer->Kind() == FieldWatch::Kind::Tag ? QStringLiteral("uid") : QStringLiteral("card");
    }

    void Take(const Identifier &identifier) {
        const QString uidText = HexText(identifier);
        if (log && log->Programmed(uidText) && !again) {
            ++tally.skipped;
            events(
                {{{QStringLiteral("time"), Now()},
                  {IdentifierKey(), uidText},
                  {QStringLiteral("result"), QStringLiteral("skipped")}},
                 {QStringLiteral("SKIP %1 (programmed already, as %2 says; take it away)").arg(uidText, log->Path())}});
            return;
        }
        Program(identifier);
    }

    void Program(const Identifier &identifier) {
        const QString serial = serials ? serials->Text(serials->Next()) : QString();
        const std::optional<Programmer::SerialBlock> serialBlock =
            serials ? std::optional(Programmer::SerialBlock{serials->Block(), serials->Bytes(serials->Next())})
                    : std::nullopt;
        const Programmer::Outcome outcome = programmer->Program(session, identifier, serialBlock);
        const StationLog::Record record{Now(),        HexText(identifier),           serial,
                                        outcome.Ok(), BlockRanges(outcome.verified), outcome.reason};
        if (log)
            AppendToLog(record);
        if (outcome.Ok()) {
            ++tally.succeeded;
            if (serials) {
                serials->Consume();
                lastSerial = serial;
            }
        } else {
            ++tally.failed;
        }
        events(Report(record, outcome));
        if (outcome.EndsRun())
            throw CliError(outcome.code, outcome.reason);
    }

    // A record the log cannot take ends the run; the message says what became of the tag, since it is told nowhere
    // else.
    void AppendToLog(const StationLog::Record &record) {
        try {
            log->Append(record);
        } catch (CliError &error) {
            const QString serial =
                record.serial.isEmpty() ? QString() : QStringLiteral(" with serial number ") + record.serial;
            if (error.message.endsWith(u'.')) // Windows ends its reasons with one: "Disk full."
                error.message.chop(1);
            error.message +=
                record.ok ? QStringLiteral(". Tag %1 was programmed%2 and verified, but is not in the log")
                                .arg(record.uid, serial)
                          : QStringLiteral(". Tag %1 failed (%2) and is not in the log").arg(record.uid, record.reason);
            throw;
        }
    }

    CommandResult Report(const StationLog::Record &record, const Programmer::Outcome &outcome) const {
        QJsonObject json{{QStringLiteral("time"), record.time},
                         {IdentifierKey(), record.uid},
                         {QStringLiteral("result"), record.ok ? QStringLiteral("ok") : QStringLiteral("failed")},
                         {QStringLiteral("written"), NumberArray(outcome.written)},
                         {QStringLiteral("verified"), NumberArray(outcome.verified)}};
        if (!record.serial.isEmpty())
            json.insert(QStringLiteral("serial"), record.serial);
        if (!record.ok)
            json.insert(QStringLiteral("error"), record.reason);
        for (auto detail = outcome.details.begin(); detail != outcome.details.end(); ++detail)
            json.insert(detail.key(), detail.value());
        const QString who = record.serial.isEmpty() ? record.uid : record.serial + u' ' + record.uid;
        const QString line = record.ok ? QStringLiteral("OK %1").arg(who)
                                       : QStringLiteral("%1FAIL %2 (%3; written: %4; verified: %5)")
                                             .arg(StandardOutputIsTerminal() ? Bell : QString(), who, record.reason,
                                                  BlockRanges(outcome.written), record.verified);
        return {json, {line}};
    }

    std::unique_ptr<Programmer> programmer;
    std::optional<SerialNumbers> serials;
    int count;
    bool again;
    std::optional<StationLog> log;
    FieldWatch field;
    Session &session;
    const Events &events;
    Tally tally;
    QString lastSerial; // as the last tag programmed took it
};
} // namespace

CommandResult Watch(Session &session, const CommandCall &call, const Events &events) {
    const FieldWatch::Kind kind = call.Has(Opt::Card) ? FieldWatch::Kind::Card : FieldWatch::Kind::Tag;
    FieldWatch field(session, kind, Interval(call));
    int arrivals = 0;
    const std::optional<ExitCode> stop = UntilStopped([&] {
        std::optional<Identifier> present;
        for (;;) {
            const std::optional<Identifier> now = field.Next();
            if (now == present)
                continue;
            if (present)
                events(FieldEvent(QStringLiteral("left"), kind, *present));
            if (now) {
                events(FieldEvent(QStringLiteral("arrived"), kind, *now));
                ++arrivals;
            }
            present = now;
        }
    });
    // The watch ends only when it is stopped, which its exit code says.
    return {{{QStringLiteral("arrivals"), arrivals}}, {}, stop.value_or(ExitCode::Success)};
}

CommandResult Program(Session &session, const CommandCall &call, const Events &events) {
    Station station(session, call, events);
    std::optional<ExitCode> stop;
    try {
        stop = UntilStopped([&station] { station.Run(); });
    } catch (const CliError &) {
        if (station.Done().Seen() > 0) { // what was done before the run failed, as the result of a command reads
            CommandResult summary = station.Done().Summary(std::nullopt);
            summary.json.insert(QStringLiteral("command"), QStringLiteral("program"));
            summary.json.insert(QStringLiteral("ok"), false);
            events(summary);
        }
        throw;
    }
    return station.Done().Summary(stop);
}
} // namespace StationCommands
