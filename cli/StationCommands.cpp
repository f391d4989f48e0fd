#include "cli/StationCommands.h"

#include "cli/CardCommands.h"
#include "cli/CardProgrammer.h"
#include "cli/CommandLine.h"
#include "cli/DumpFile.h"
#include "cli/FieldWatch.h"
#include "cli/HexArgument.h"
#include "cli/Interruption.h"
#include "cli/OptionNames.h"
#include "cli/ReaderThreads.h"
#include "cli/RestoreReport.h"
#include "cli/SerialNumbers.h"
#include "cli/StationLog.h"
#include "cli/TagProgrammer.h"
#include "dumps/BlockRanges.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numeric>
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

// What a programming run did so far, on one reader or on all.
struct Tally {
    int succeeded = 0;
    int failed = 0;
    int skipped = 0;

    int Seen() const { return succeeded + failed + skipped; }
    QString Text() const {
        return QStringLiteral("%1 programmed, %2 failed, %3 skipped").arg(succeeded).arg(failed).arg(skipped);
    }
    QJsonObject Json() const {
        return {{QStringLiteral("succeeded"), succeeded},
                {QStringLiteral("failed"), failed},
                {QStringLiteral("skipped"), skipped}};
    }
    Tally &operator+=(const Tally &other) {
        succeeded += other.succeeded;
        failed += other.failed;
        skipped += other.skipped;
        return *this;
    }
};

QString StopText(ExitCode stop) {
    return stop == ExitCode::Interrupted ? QStringLiteral("Interrupted (Ctrl+C): ")
                                         : QStringLiteral("Stopped by a request to terminate: ");
}

// Several readers tell their lines apart by the port each was given; a single one's lines are as they always were.
class ReaderNames {
public:
    explicit ReaderNames(const QStringList &ports) : ports(ports) {}

    bool Several() const { return ports.size() > 1; }
    CommandResult Named(CommandResult event, const QString &port) const {
        if (!Several())
            return event;
        event.json.insert(QStringLiteral("reader"), port);
        for (QString &line : event.lines)
            line = port + QStringLiteral(": ") + line;
        return event;
    }

    const QStringList ports; // in the order given
};

// What the readers of a run share besides their work: how each ended, the output, and the end of the run. Its
// functions may be called from every reader's thread.
class SharedRun : public ReaderGroup {
public:
    SharedRun(const QStringList &ports, const Events &events) : names(ports), events(events) {}

    void ReaderFailed(const QString &port, const CliError &error) override {
        const std::lock_guard lock(mutex);
        failures.append({port, error});
        events({{{QStringLiteral("time"), Now()},
                 {QStringLiteral("reader"), port},
                 {QStringLiteral("error"), error.message},
                 {QStringLiteral("exit"), static_cast<int>(error.code)}},
                {QStringLiteral("Reader %1 failed: %2").arg(port, error.message)}});
    }
    void Abandon() override {
        const std::lock_guard lock(mutex);
        over = true;
    }

protected:
    // Tells the event, naming the reader when there are several. Only with the lock held.
    void Tell(const CommandResult &event, const QString &port) const { events(names.Named(event, port)); }
    // The first reader to fail, and how: it says the run failed, even when it was stopped since.
    std::optional<CliError> FirstFailure() const {
        return failures.isEmpty() ? std::nullopt : std::optional(failures.first().second);
    }
    const CliError *FailureOf(const QString &port) const {
        for (const auto &[failed, error] : failures)
            if (failed == port)
                return &error;
        return nullptr;
    }

    mutable std::mutex mutex;
    const ReaderNames names;
    const Events &events;
    bool over = false;
    QList<std::pair<QString, CliError>> failures; // the port of each reader that failed, in the order they did
};

// One programming run: the template, the serial numbers, the log, and the readers' fields they are written to. The
// serial numbers, the count and the log are shared by the readers, each number taken by one tag at a time and kept
// only by a tag that succeeded.
class Station : public SharedRun {
public:
    Station(const CommandCall &call, const QStringList &ports, const Events &events)
        : SharedRun(ports, events), programmer(ProgrammerFor(call)),
          serials(SerialNumbers::FromCall(call, programmer->BlockCount())),
          count(call.Has(Opt::Count) ? NumberArgument(Opt::Dashed(Opt::Count), call.Value(Opt::Count), 1, MaxCount)
                                     : 0),
          again(call.Has(Opt::Again)), interval(Interval(call)) {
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

    // Programs the tags put on the reader until the run is over: `count` succeeded, the serial numbers are used up,
    // or the log failed.
    void RunReader(const QString &port, Session &session) override {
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

    // What the run did, on each reader when there are several; a log that failed or a reader that failed is the
    // run's failure.
    CommandResult Summary(std::optional<ExitCode> stop) const {
        const std::lock_guard lock(mutex);
        Tally total;
        for (const Tally &tally : tallies)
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

    // A log that could not take a record ends the run with its error.
    const std::optional<CliError> &LogFailure() const { return logFailure; }
    bool AnySeen() const {
        const std::lock_guard lock(mutex);
        return std::any_of(tallies.begin(), tallies.end(), [](const Tally &tally) { return tally.Seen() > 0; });
    }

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

    enum class Turn { Skip, Wait, Program };

    QString IdentifierKey() const {
        return programmer->Kind() == FieldWatch::Kind::Tag ? QStringLiteral("uid") : QStringLiteral("card");
    }

    bool Over() const {
        const std::lock_guard lock(mutex);
        return over;
    }

    // Programs the tag unless the log says it is done; says whether it was taken, or is to wait for room under
    // --count or for a serial number another reader's tag may give back.
    bool Take(const QString &port, Session &session, const Identifier &identifier) {
        std::optional<std::uint64_t> serial;
        const Turn turn = Begin(port, HexText(identifier), serial);
        if (turn == Turn::Program)
            Program(port, session, identifier, serial);
        return turn != Turn::Wait;
    }

    Turn Begin(const QString &port, const QString &uidText, std::optional<std::uint64_t> &serial) {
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
        if ((count > 0 && Succeeded() + inFlight >= count) || (serials && !serials->Available()))
            return Turn::Wait;
        if (serials)
            serial = serials->Take();
        ++inFlight;
        return Turn::Program;
    }

    void Program(const QString &port, Session &session, const Identifier &identifier,
                 const std::optional<std::uint64_t> &number) {
        const QString serial = number ? serials->Text(*number) : QString();
        const std::optional<Programmer::SerialBlock> serialBlock =
            number ? std::optional(Programmer::SerialBlock{serials->Block(), serials->Bytes(*number)}) : std::nullopt;
        const Programmer::Outcome outcome = programmer->Program(session, identifier, serialBlock);
        End(port,
            {Now(), HexText(identifier), serial, outcome.Ok(), BlockRanges(outcome.verified), outcome.reason, port},
            number, outcome);
        if (outcome.EndsRun())
            throw CliError(outcome.code, outcome.reason);
    }

    void End(const QString &port, const StationLog::Record &record, const std::optional<std::uint64_t> &number,
             const Programmer::Outcome &outcome) {
        const std::lock_guard lock(mutex);
        --inFlight;
        Tally &tally = tallies[port];
        ++(outcome.Ok() ? tally.succeeded : tally.failed);
        if (number && outcome.Ok())
            lastSerial = record.serial;
        else if (number)
            serials->GiveBack(*number);
        if (log && !AppendToLog(record))
            return;
        Tell(Report(record, outcome), port);
        if (count > 0 && Succeeded() == count)
            over = true;
        else if (outcome.Ok() && serials && !serials->Available() && inFlight == 0)
            UsedUp();
    }

    void UsedUp() {
        over = true;
        events({{{QStringLiteral("time"), Now()}, {QStringLiteral("lastSerial"), lastSerial}},
                {QStringLiteral("The serial numbers are used up: %1 was the last one written").arg(lastSerial)}});
    }

    int Succeeded() const {
        return std::accumulate(tallies.begin(), tallies.end(), 0,
                               [](int sum, const Tally &tally) { return sum + tally.succeeded; });
    }

    // A record the log cannot take ends the run; the message says what became of the tag, since it is told nowhere
    // else. Says whether the record was written.
    bool AppendToLog(const StationLog::Record &record) {
        try {
            log->Append(record);
            return true;
        } catch (CliError &error) {
            const QString serial =
                record.serial.isEmpty() ? QString() : QStringLiteral(" with serial number ") + record.serial;
            if (error.message.endsWith(u'.')) // Windows ends its reasons with one: "Disk full."
                error.message.chop(1);
            error.message +=
                record.ok ? QStringLiteral(". Tag %1 was programmed%2 and verified, but is not in the log")
                                .arg(record.uid, serial)
                          : QStringLiteral(". Tag %1 failed (%2) and is not in the log").arg(record.uid, record.reason);
            if (logFailure) // the run ends with the first; a tag another reader was writing meanwhile is told here
                Tell({{{QStringLiteral("time"), Now()}, {QStringLiteral("error"), error.message}}, {error.message}},
                     record.reader);
            else
                logFailure = error;
            over = true;
            return false;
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

    // A line and an object a reader, in the order the ports were given.
    void AddEachReader(QStringList &lines, QJsonObject &json) const {
        QJsonArray readers;
        for (const QString &port : names.ports) {
            const Tally tally = tallies.value(port);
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

    std::unique_ptr<Programmer> programmer;
    std::optional<SerialNumbers> serials;
    int count;
    bool again;
    std::chrono::milliseconds interval;
    std::optional<StationLog> log;
    std::optional<CliError> logFailure;
    QHash<QString, Tally> tallies; // by port
    int inFlight = 0;              // tags being programmed
    QString lastSerial;            // as the last tag programmed took it
};

// Watches the field of every reader, a line as a tag (card) arrives or leaves one, until stopped.
class FieldWatches : public SharedRun {
public:
    FieldWatches(const CommandCall &call, const QStringList &ports, const Events &events)
        : SharedRun(ports, events), kind(call.Has(Opt::Card) ? FieldWatch::Kind::Card : FieldWatch::Kind::Tag),
          interval(Interval(call)) {}

    void RunReader(const QString &port, Session &session) override {
        FieldWatch field(session, kind, interval);
        std::optional<Identifier> present;
        while (!Abandoned()) {
            const std::optional<Identifier> now = field.Next();
            if (now == present)
                continue;
            const std::lock_guard lock(mutex);
            if (present)
                Tell(FieldEvent(QStringLiteral("left"), kind, *present), port);
            if (now) {
                Tell(FieldEvent(QStringLiteral("arrived"), kind, *now), port);
                ++arrivals;
            }
            present = now;
        }
    }

    // The watch ends only when it is stopped, which its exit code says, or when its readers failed.
    CommandResult Summary(std::optional<ExitCode> stop) const {
        const std::lock_guard lock(mutex);
        const std::optional<CliError> failure = FirstFailure();
        return {
            {{QStringLiteral("arrivals"), arrivals}}, {}, failure ? failure->code : stop.value_or(ExitCode::Success)};
    }

private:
    bool Abandoned() const {
        const std::lock_guard lock(mutex);
        return over;
    }

    FieldWatch::Kind kind;
    std::chrono::milliseconds interval;
    int arrivals = 0;
};

// Runs the readers of the command line: one in this thread on the command's own session, several each in its own.
// A single reader's failure is the run's, as it always was.
std::optional<ExitCode> RunOnReaders(const CommandContext &context, ReaderGroup &group) {
    if (context.options.ports.size() > 1)
        return RunReaders(context.options, group);
    return UntilStopped([&] { group.RunReader(context.options.ports.value(0), context.board()); });
}
} // namespace

CommandResult Watch(const CommandContext &context) {
    FieldWatches watches(context.call, context.options.ports, context.events);
    const std::optional<ExitCode> stop = RunOnReaders(context, watches);
    return watches.Summary(stop);
}

CommandResult Program(const CommandContext &context) {
    Station station(context.call, context.options.ports, context.events);
    const auto fail = [&](const CliError &error) {
        if (station.AnySeen()) { // what was done before the run failed, as the result of a command reads
            CommandResult summary = station.Summary(std::nullopt);
            summary.json.insert(QStringLiteral("command"), QStringLiteral("program"));
            summary.json.insert(QStringLiteral("ok"), false);
            context.events(summary);
        }
        throw error;
    };
    std::optional<ExitCode> stop;
    try {
        stop = RunOnReaders(context, station);
    } catch (const CliError &error) {
        fail(error);
    }
    if (station.LogFailure())
        fail(*station.LogFailure());
    return station.Summary(stop);
}
} // namespace StationCommands
