/*
 * Runs the watch and program commands: it checks the command line, drives one or several readers
 * and tells what happens as lines and JSON. For program, SettingsOf builds the programmer first,
 * then the serial numbers that must suit it, then opens the log, which can move those numbers on.
 * The readers then share one ProgrammingStation or FieldWatches, whose events StationWords puts
 * into words as they come. Program owns the log while the settings only point to it, so the log
 * has to outlive the station. A record the log could not take replaces the run's own error, so
 * that the tag's fate is told.
 */
#include "cli/commands/StationCommands.h"

#include "cli/access/BoardConnection.h"
#include "cli/commands/CardCommands.h"
#include "cli/commands/DumpFile.h"
#include "cli/output/ReaderNames.h"
#include "cli/parsing/CommandCall.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/NdefMessageOptions.h"
#include "cli/parsing/OptionNames.h"
#include "dumps/BlockRanges.h"
#include "link/TraceWriter.h"
#include "operations/CardProgrammer.h"
#include "operations/FieldWatches.h"
#include "operations/InputFile.h"
#include "operations/Interruption.h"
#include "operations/NdefProgrammer.h"
#include "operations/ProgrammingStation.h"
#include "operations/StationLog.h"
#include "operations/TagProgrammer.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace StationCommands {
namespace {
constexpr int MaxIntervalMs = 60000;
constexpr int MaxCount = 1000000;
// Two hex digits for each byte of a tag block, so a block of 4 bytes would take 8 digits.
constexpr int SerialDigits = 2 * static_cast<int>(Tag15693::BlockSize);
const QString Bell = QStringLiteral("\a");

bool StandardOutputIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout));
#else
    return isatty(STDOUT_FILENO);
#endif
}

std::chrono::milliseconds Interval(const CommandCall &call) {
    if (!call.Has(Opt::Interval))
        return FieldWatch::DefaultInterval;
    // The range begins at 1, so a zero interval, which would leave no pause at all, is not
    // accepted.
    return std::chrono::milliseconds(
        NumberArgument(Opt::Dashed(Opt::Interval), call.Value(Opt::Interval), 1, MaxIntervalMs));
}

QString MessageOptionsText() {
    return QStringLiteral("%1, %2 or %3")
        .arg(Opt::Dashed(Opt::NdefUri), Opt::Dashed(Opt::NdefText), Opt::Dashed(Opt::NdefSmartPoster));
}

// Called on each path that does not end in a CardProgrammer, so that a key given by mistake is
// refused and not silently ignored. `what` opens the sentence and says what is being programmed
// instead.
void RefuseCardOptions(const CommandCall &call, const QString &what) {
    if (call.Has(Opt::Key) || call.Has(Opt::KeyType))
        BadInput(QStringLiteral("%1: %2 and %3 are for a card template")
                     .arg(what, Opt::Dashed(Opt::Key), Opt::Dashed(Opt::KeyType)));
}

// The NDEF message alone, or laid in a tag dump.
std::unique_ptr<Programmer> MessageProgrammer(const CommandCall &call, MessageTemplate::Message message,
                                              std::optional<NdefProgrammer::Dump> dump) {
    // The path is read here, before the next statement moves the dump into the programmer.
    RefuseCardOptions(call, dump ? QStringLiteral("%1 is a tag dump").arg(dump->path)
                                 : QStringLiteral("An NDEF message is written to tags"));
    return std::make_unique<NdefProgrammer>(std::move(message), std::move(dump), call.Has(Opt::Force));
}

// The template's kind, a tag's or a card's, says what the run programs; an NDEF message is made for each tag, in
// the tag template where there is one.
std::unique_ptr<Programmer> ProgrammerFor(const CommandCall &call) {
    // Four cases end in a programmer: a message alone or with a tag dump gives an NdefProgrammer,
    // a tag dump alone a TagProgrammer, and a card dump alone a CardProgrammer. A card dump with a
    // message, or neither template nor message, is refused.
    std::optional<MessageTemplate::Message> message = NdefTemplateFromOptions(call);
    if (call.arguments.isEmpty()) {
        if (!message)
            BadInput(QStringLiteral("program needs TEMPLATE, a tag or card dump, or an NDEF message: %1")
                         .arg(MessageOptionsText()));
        return MessageProgrammer(call, std::move(*message), std::nullopt);
    }
    // Refused before the template is loaded, as the answer does not depend on what the file holds.
    if (call.Has(Opt::Force) && !message)
        BadInput(QStringLiteral("%1 writes an NDEF message over what a tag holds; a template without %2 writes every "
                                "block anyway")
                     .arg(Opt::Dashed(Opt::Force), MessageOptionsText()));
    const QString path = call.arguments[0];
    AnyDump dump = LoadDump(path, std::nullopt);
    // A pointer to a non-const dump, because its blocks are moved into the programmer and not
    // copied.
    if (auto *tag = std::get_if<TagDump>(&dump)) {
        if (message)
            return MessageProgrammer(call, std::move(*message), NdefProgrammer::Dump{std::move(*tag), path});
        RefuseCardOptions(call, QStringLiteral("%1 is a tag dump").arg(path));
        return std::make_unique<TagProgrammer>(std::move(*tag), path);
    }
    if (message)
        BadInput(QStringLiteral("%1 is a card dump: %2 write NDEF messages to tags").arg(path, MessageOptionsText()));
    return std::make_unique<CardProgrammer>(std::get<CardDump>(std::move(dump)), CardCommands::Access(call, 0), path);
}

// The parser took only a format's name.
SerialNumbers::Format FormatOf(const CommandCall &call) {
    if (!call.Has(Opt::SerialFormat))
        return SerialNumbers::DefaultFormat;
    // The position in FormatNames is taken as the enumerator's value, so the list and the
    // enumeration must keep the same order. A format added to one needs the same place in the
    // other.
    return static_cast<SerialNumbers::Format>(SerialNumbers::FormatNames().indexOf(call.Value(Opt::SerialFormat)));
}

std::uint64_t WholeNumber(const QString &option, const QString &text, std::uint64_t largest) {
    bool ok = false;
    // Empty text, other characters and a number too big for 64 bits all clear `ok`. The tighter
    // limit `largest` is tested separately, because it depends on what the chosen serial format
    // can write.
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > largest)
        BadInput(
            QStringLiteral("--%1 must be a whole number from 0 to %2, not '%3'").arg(option).arg(largest).arg(text));
    return value;
}

// The block --serial-block names: one of the template's and, beside an NDEF message, past the blocks the container
// and the message take.
std::size_t SerialBlockOf(const CommandCall &call, const Programmer &programmer) {
    const int last = static_cast<int>(programmer.BlockCount()) - 1;
    const int block = NumberArgument(Opt::Dashed(Opt::SerialBlock), call.Value(Opt::SerialBlock), 0, last);
    const auto *ndef = dynamic_cast<const NdefProgrammer *>(&programmer);
    // Any block of the template will do without a message. With one, in a template of 28 blocks
    // whose container and message take 7, block 5 is refused with the hint "blocks 7-27", while
    // block 7 is accepted.
    if (!ndef || static_cast<std::size_t>(block) >= ndef->MessageBlocks())
        return static_cast<std::size_t>(block);
    const int taken = static_cast<int>(ndef->MessageBlocks()) - 1;
    // The template's path can be read from arguments[0] because RequirePlaceForSerials has already
    // refused --serial-block without a template. When the message reaches the last block, `taken`
    // equals `last` and the text says that no block is left.
    BadInput(QStringLiteral("%1 %2 lies in blocks 0-%3, which the container and the longest message take in %4; %5")
                 .arg(Opt::Dashed(Opt::SerialBlock))
                 .arg(block)
                 .arg(taken)
                 .arg(call.arguments[0])
                 .arg(taken < last
                          ? QStringLiteral("the serial number goes in one of blocks %1-%2").arg(taken + 1).arg(last)
                          : QStringLiteral("no block is left for the serial number")));
}

// Where the serial numbers go: into the block --serial-block names, and into the message where it holds {serial}.
// Refuses numbers that go nowhere, and a message that asks for them without --serial-start.
void RequirePlaceForSerials(const CommandCall &call, const Programmer &programmer) {
    // Null for a tag or card programmer, which writes no message; `inMessage` is then false and
    // only --serial-block can give the number a place.
    const auto *ndef = dynamic_cast<const NdefProgrammer *>(&programmer);
    const bool inMessage = ndef && ndef->Uses(MessageTemplate::Field::Serial);
    if (inMessage && !call.Has(Opt::SerialStart))
        BadInput(QStringLiteral("{serial} in the NDEF message needs %1, the first serial number")
                     .arg(Opt::Dashed(Opt::SerialStart)));
    // SerialBlockOf relies on this check, since it names the template from the arguments in its
    // error text.
    if (call.Has(Opt::SerialBlock) && call.arguments.isEmpty())
        BadInput(QStringLiteral("%1 names a block of TEMPLATE; without one the serial number goes only into the "
                                "message, as {serial}")
                     .arg(Opt::Dashed(Opt::SerialBlock)));
    // The hint offers {serial} only where there is a message to hold it; for a plain template the
    // block is the one way.
    if (call.Has(Opt::SerialStart) && !call.Has(Opt::SerialBlock) && !inMessage)
        BadInput(ndef
                     ? QStringLiteral("%1 needs %2, or {serial} in the NDEF message")
                           .arg(Opt::Dashed(Opt::SerialStart), Opt::Dashed(Opt::SerialBlock))
                     : QStringLiteral("%1 needs %2").arg(Opt::Dashed(Opt::SerialStart), Opt::Dashed(Opt::SerialBlock)));
}

// The numbers --serial-start, --serial-step, --serial-format and --serial-block ask for; nothing without
// --serial-start. The block must be one of the template's, outside the container and the message.
std::optional<SerialNumbers> SerialNumbersOf(const CommandCall &call, const Programmer &programmer) {
    // Has to run first: it rules out the combinations that the steps below take for granted.
    RequirePlaceForSerials(call, programmer);
    if (!call.Has(Opt::SerialStart)) {
        // These options only shape a series that --serial-start begins. Without it they would have
        // no effect, so they are refused and not ignored.
        for (const QLatin1String option : {Opt::SerialStep, Opt::SerialFormat, Opt::SerialBlock})
            if (call.Has(option))
                BadInput(QStringLiteral("%1 needs %2, the first serial number")
                             .arg(Opt::Dashed(option), Opt::Dashed(Opt::SerialStart)));
        return std::nullopt;
    }
    // Stays empty when the number goes only into the message.
    std::optional<std::size_t> block;
    if (call.Has(Opt::SerialBlock))
        block = SerialBlockOf(call, programmer);
    const SerialNumbers::Format format = FormatOf(call);
    // Made only to learn the largest number this block and format can hold, which bounds both the
    // start and the step. Its own start 0 and step 1 are never used for a tag.
    const SerialNumbers numbers(block, 0, 1, format);
    const std::uint64_t start = WholeNumber(Opt::SerialStart, call.Value(Opt::SerialStart), numbers.Largest());
    const std::uint64_t step = call.Has(Opt::SerialStep)
                                   ? WholeNumber(Opt::SerialStep, call.Value(Opt::SerialStep), numbers.Largest())
                                   : SerialNumbers::DefaultStep;
    // A step of 0 would give each tag the same serial number.
    if (step == 0)
        BadInput(QStringLiteral("%1 must be at least 1").arg(Opt::Dashed(Opt::SerialStep)));
    return SerialNumbers(block, start, step, format);
}

QString FormatText(const SerialNumbers &serials) {
    return Opt::Dashed(Opt::SerialFormat) + u' ' + SerialNumbers::FormatName(serials.NumberFormat());
}

// Refuses a run whose tags the numbers left cannot serve.
void RequireSerialsFor(const SerialNumbers &serials, int tags) {
    if (serials.Serve(tags))
        return;
    // Without --count `tags` is 0, yet the run needs a number for at least one tag, so the text
    // asks for 1. As an example, from 95 on, 2 apart, with 99 the largest, the numbers 95, 97 and
    // 99 are left: enough for three tags, not for four.
    const std::uint64_t needed = std::max(tags, 1);
    BadInput(QStringLiteral("No serial number is left for %1 tag%2: from %3 on, %4 apart, they go beyond %5, the "
                            "largest %6 writes")
                 .arg(needed)
                 .arg(needed == 1 ? QString() : QStringLiteral("s"))
                 .arg(serials.Text(serials.Next()))
                 .arg(serials.Step())
                 .arg(serials.Text(serials.Largest()), FormatText(serials)));
}

// The log goes on from where it ended: its serial numbers are used, and an unfinished last record is cut off.
void OpenLog(const QString &path, std::optional<StationLog> &log, StationSettings &settings, const Events &events) {
    if (path == StandardStream)
        BadInput(QStringLiteral("%1 takes a file, not standard output").arg(Opt::Dashed(Opt::Log)));
    // A path that does not exist passes, since a new log starts there; an existing folder or
    // device is turned away.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        BadInput(
            QStringLiteral("%1 is not a regular file: %2 takes a file of its own").arg(path, Opt::Dashed(Opt::Log)));
    log.emplace(path);
    // Points into the optional the caller owns, so `log` must not be reset or replaced while these
    // settings are in use.
    settings.records = &*log;
    if (log->CutBytes() > 0)
        events({{{QStringLiteral("time"), StationTime()},
                 {QStringLiteral("log"), log->Path()},
                 {QStringLiteral("cutBytes"), log->CutBytes()}},
                {QStringLiteral("The log %1 ended in an unfinished record, as a crash or a full disk leaves one: "
                                "its %2 bytes were cut off")
                     .arg(log->Path())
                     .arg(log->CutBytes())}});
    // A value returned here is a serial number from the log that does not fit the format of this
    // run, as when the log was kept in another format. Going on from it could repeat numbers, so
    // the run does not start.
    if (const std::optional<QString> text = settings.GoOnAfter(log->SerialsUsed(), log->SerialsHeld()))
        BadInput(QStringLiteral("The log holds serial number '%1', which is not %2 digits of %3")
                     .arg(*text)
                     .arg(SerialDigits)
                     .arg(FormatText(*settings.serials)));
}

// The run the command line asks for, checked; the log it names is opened into `log`. Throws CliError.
StationSettings SettingsOf(const CommandContext &context, std::optional<StationLog> &log) {
    const CommandCall &call = context.call;
    StationSettings settings;
    settings.interval = Interval(call);
    // Comes before the serial numbers because they are checked against it: its block count, its
    // message and the blocks that message takes.
    settings.programmer = ProgrammerFor(call);
    settings.serials = SerialNumbersOf(call, *settings.programmer);
    // 0 stands for a run without a limit. A count that is given starts at 1, so the two cannot be
    // confused.
    settings.count =
        call.Has(Opt::Count) ? NumberArgument(Opt::Dashed(Opt::Count), call.Value(Opt::Count), 1, MaxCount) : 0;
    settings.again = call.Has(Opt::Again);
    const auto *card = dynamic_cast<const CardProgrammer *>(settings.programmer.get());
    // Block() can be dereferenced here: a card programmer has no message, so SerialNumbersOf let
    // the serial numbers through only with --serial-block.
    if (settings.serials && card && !card->Writes(*settings.serials->Block()))
        BadInput(QStringLiteral("%1 %2 is not a data block the card template writes")
                     .arg(Opt::Dashed(Opt::SerialBlock))
                     .arg(*settings.serials->Block()));
    // Opened after the options are checked, because opening can cut an unfinished record off the
    // file, and a mistyped command should leave the log alone.
    if (call.Has(Opt::Log))
        OpenLog(call.Value(Opt::Log), log, settings, context.events);
    // Must follow OpenLog, which moves the series past the numbers the log has used. Checked
    // earlier, a series that the log has nearly used up would seem long enough.
    if (settings.serials)
        RequireSerialsFor(*settings.serials, settings.count);
    return settings;
}

// Why a tag failed and what became of its blocks: those the board acknowledged, those whose request went out without
// a good reply, and of the acknowledged those read back the same.
QString FailureText(const StationRecords::Record &record, const Programmer::Outcome &outcome) {
    // All four texts go in with one call, which replaces the markers in a single pass. With
    // chained calls, a "%2" inside the reason would be taken for a marker.
    return QStringLiteral("%1; written: %2; may be written: %3; verified: %4")
        .arg(record.reason, BlockRanges(outcome.written), record.mayBeWritten, record.verified);
}

// The log's error, with what became of the tag whose record it could not take, since that is told nowhere else.
CliError UnkeptError(FieldWatch::Kind kind, const UnkeptRecord &unkept) {
    const StationRecords::Record &record = unkept.record;
    // A copy whose message grows while its exit code stays, so the run still ends with the code of
    // the log's failure.
    CliError error = unkept.error;
    const QString serial = record.serial.isEmpty() ? QString() : QStringLiteral(" with serial number ") + record.serial;
    if (error.message.endsWith(u'.')) // Windows ends its reasons with one: "Disk full."
        error.message.chop(1);
    const QString what = kind == FieldWatch::Kind::Tag ? QStringLiteral("Tag") : QStringLiteral("Card");
    error.message += record.ok ? QStringLiteral(". %1 %2 was programmed%3 and verified, but is not in the log")
                                     .arg(what, record.uid, serial)
                               : QStringLiteral(". %1 %2 failed%3 (%4) and is not in the log")
                                     .arg(what, record.uid, serial, FailureText(record, unkept.outcome));
    return error;
}

// The events of a watch or a run as lines and objects, those a reader saw naming it when there are several.
class StationWords {
public:
    // Whether there is a terminal is asked once, at the start. Output sent to a file or a pipe
    // thus stays free of bell characters.
    StationWords(FieldWatch::Kind kind, const QStringList &ports, const QString &logPath, const Events &events)
        : kind(kind), names(ports), logPath(logPath), events(events), bell(StandardOutputIsTerminal()) {}

    void operator()(const StationEvent &event) const {
        // The generic lambda picks the Tell overload for the event's type, so a new kind of event
        // does not compile until it has one, even if that overload does nothing.
        std::visit([this](const auto &what) { Tell(what); }, event);
    }

private:
    void Tell(const StationEvents::Arrived &arrived) const {
        TellField(QStringLiteral("arrived"), arrived.time, arrived.port, arrived.identifier);
    }
    void Tell(const StationEvents::Left &left) const {
        TellField(QStringLiteral("left"), left.time, left.port, left.identifier);
    }
    // What a window shows as it happens, the lines leave to the tag's result.
    void Tell(const StationEvents::Found &) const {}
    void Tell(const StationEvents::Written &) const {}
    void Tell(const StationEvents::Verified &) const {}
    void Tell(const StationEvents::Skipped &skipped) const {
        events(names.Named(
            {{{QStringLiteral("time"), skipped.time},
              {IdentifierKey(), skipped.uid},
              {QStringLiteral("result"), QStringLiteral("skipped")}},
             {QStringLiteral("SKIP %1 (programmed already, as %2 says; take it away)").arg(skipped.uid, logPath)}},
            skipped.port));
    }
    void Tell(const StationEvents::Finished &finished) const {
        events(names.Named(Report(finished.record, finished.outcome), finished.record.reader));
    }
    void Tell(const StationEvents::Unkept &unkept) const {
        // The same words as the error that ends the run, since both come from UnkeptError; whoever
        // follows the events and whoever reads the final error learn the same about the tag.
        const QString message = UnkeptError(kind, {unkept.error, unkept.record, unkept.outcome}).message;
        events(names.Named({{{QStringLiteral("time"), unkept.time}, {QStringLiteral("error"), message}}, {message}},
                           unkept.record.reader));
    }
    void Tell(const StationEvents::ReaderLost &lost) const {
        // Not passed through names.Named, because the reader is already part of both the object
        // and the line, even when there is only one.
        events({{{QStringLiteral("time"), lost.time},
                 {QStringLiteral("reader"), lost.port},
                 {QStringLiteral("error"), lost.error.message},
                 {QStringLiteral("exit"), static_cast<int>(lost.error.code)}},
                {QStringLiteral("Reader %1 failed: %2").arg(lost.port, lost.error.message)}});
    }
    void Tell(const StationEvents::UsedUp &usedUp) const {
        // Names no reader: the readers draw on one series, so its end concerns the whole run.
        events(
            {{{QStringLiteral("time"), usedUp.time}, {QStringLiteral("lastSerial"), usedUp.lastSerial}},
             {QStringLiteral("The serial numbers are used up: %1 was the last one written").arg(usedUp.lastSerial)}});
    }

    void TellField(const QString &what, const QString &time, const QString &port,
                   const FieldWatch::Identifier &identifier) const {
        const QString id = HexText(identifier);
        events(names.Named({{{QStringLiteral("time"), time},
                             {QStringLiteral("event"), what},
                             {kind == FieldWatch::Kind::Tag ? QStringLiteral("uid") : QStringLiteral("serial"), id}},
                            {QStringLiteral("%1 %2 %3").arg(time, what, id)}},
                           port));
    }

    QString IdentifierKey() const {
        // A card's identifier is called "card" here because Report uses "serial" for the serial
        // number written to it. Events of arriving and leaving carry no such number, and TellField
        // does call the card's identifier "serial".
        return kind == FieldWatch::Kind::Tag ? QStringLiteral("uid") : QStringLiteral("card");
    }

    CommandResult Report(const StationRecords::Record &record, const Programmer::Outcome &outcome) const {
        QJsonObject json{{QStringLiteral("time"), record.time},
                         {IdentifierKey(), record.uid},
                         {QStringLiteral("result"), record.ok ? QStringLiteral("ok") : QStringLiteral("failed")},
                         {QStringLiteral("written"), NumberArray(outcome.written)},
                         {QStringLiteral("mayBeWritten"), NumberArray(outcome.mayBeWritten)},
                         {QStringLiteral("verified"), NumberArray(outcome.verified)}};
        // Serial, message and error appear only when they have a value, so a script can test
        // whether the member is there.
        if (!record.serial.isEmpty())
            json.insert(QStringLiteral("serial"), record.serial);
        if (!record.message.isEmpty())
            json.insert(QStringLiteral("message"), record.message);
        if (!record.ok)
            json.insert(QStringLiteral("error"), record.reason);
        // Inserted last, so a detail that shares its key with a member above replaces that member.
        for (auto detail = outcome.details.begin(); detail != outcome.details.end(); ++detail)
            json.insert(detail.key(), detail.value());
        // The serial number comes first in the line when there is one, ahead of the identifier.
        const QString who = record.serial.isEmpty() ? record.uid : record.serial + u' ' + record.uid;
        const QString line =
            record.ok
                ? QStringLiteral("OK %1").arg(who)
                : QStringLiteral("%1FAIL %2 (%3)").arg(bell ? Bell : QString(), who, FailureText(record, outcome));
        return {json, {line}};
    }

    FieldWatch::Kind kind;
    ReaderNames names;
    QString logPath;
    Events events;
    bool bell; // a failure rings the terminal's bell
};

QString StopText(ExitCode stop) {
    // Any stop other than Interrupted is told as a request to terminate, so a new stop code would
    // need its own words here.
    return stop == ExitCode::Interrupted ? QStringLiteral("Interrupted (Ctrl+C): ")
                                         : QStringLiteral("Stopped by a request to terminate: ");
}

// What the run did, on each reader when there are several.
CommandResult SummaryResult(const StationSummary &summary, bool several) {
    QStringList lines{(summary.stop ? StopText(*summary.stop) : QString()) + summary.total.Text()};
    QJsonObject json = summary.total.Json();
    // Holds the exit code of the stop; the member is missing when the run ended by itself.
    if (summary.stop)
        json.insert(QStringLiteral("stopped"), static_cast<int>(*summary.stop));
    // With a single reader the total already says everything, so the list is left out.
    if (several) {
        QJsonArray readers;
        for (const StationSummary::Reader &each : summary.readers) {
            QJsonObject reader = each.tally.Json();
            reader.insert(QStringLiteral("reader"), each.port);
            QString line = QStringLiteral("  %1: %2").arg(each.port, each.tally.Text());
            // One reader can fail while the others work on. Its tally is kept and the failure
            // added beside it, so what it did before is not lost.
            if (each.failure) {
                reader.insert(QStringLiteral("error"), each.failure->message);
                reader.insert(QStringLiteral("exit"), static_cast<int>(each.failure->code));
                line += QStringLiteral("; failed: ") + each.failure->message;
            }
            readers.append(reader);
            lines << line;
        }
        json.insert(QStringLiteral("readers"), readers);
    }
    return {json, lines, summary.code};
}

// Runs the loop until a stop is asked for, which ends it without an error; says whether it was stopped.
template <typename Loop> std::optional<ExitCode> UntilStopped(Loop loop) {
    try {
        loop();
    } catch (const CliError &error) {
        // Only the codes Interruption counts as stops become a return value. All other errors
        // travel on to the caller unchanged.
        if (!Interruption::IsStop(error.code))
            throw;
        return error.code;
    }
    return std::nullopt;
}

// Runs the readers of the command line: one in this thread on the command's own session, several each in its own
// on a connection of its own. A single reader's failure is the run's, as it always was.
std::optional<ExitCode> RunOnReaders(const CommandContext &context, ReaderGroup &group) {
    const GlobalOptions &options = context.options;
    if (options.ports.size() > 1)
        return RunReaders(
            options.PortNames(),
            [&options](const QString &port, const std::function<void(Session &)> &work) {
                // Declared before the connection, which gets a pointer to it: locals are destroyed
                // in reverse order, so the trace is still there while the connection closes.
                std::optional<TraceWriter> trace;
                if (options.trace)
                    trace.emplace(port); // the readers' traces share standard error
                // The search is dereferenced without a test, so PortNames must list the same texts
                // that options.ports holds.
                const PortAddress &address = *std::ranges::find(options.ports, port, &PortAddress::text);
                BoardConnection connection(address, options, trace ? &*trace : nullptr);
                work(connection.Board());
                connection.Finish(); // stopped or done, a reply still on its way must not reach the next program
            },
            group);
    // value(0) gives a default address when no port was named, where indexing an empty list would
    // be an error; the reader's name is then that address's text.
    return UntilStopped([&] { group.RunReader(options.ports.value(0).text, context.board()); });
}
} // namespace

CommandResult Watch(const CommandContext &context) {
    const FieldWatch::Kind kind = context.call.Has(Opt::Card) ? FieldWatch::Kind::Card : FieldWatch::Kind::Tag;
    const QStringList ports = context.options.PortNames();
    // The log path stays empty, as watching keeps no log; the path is used only in the words for a
    // skipped tag.
    FieldWatches watches(kind, Interval(context.call), ports, StationWords(kind, ports, QString(), context.events));
    // The readers run while this argument is evaluated, so Ended is called only after the watch is
    // over.
    const FieldWatches::Summary summary = watches.Ended(RunOnReaders(context, watches));
    // No lines here: each arrival was told as an event when it happened, and the result adds only
    // their number.
    return {{{QStringLiteral("arrivals"), summary.arrivals}}, {}, summary.code};
}

CommandResult Program(const CommandContext &context) {
    // Declared before the station, so it is destroyed after it; the settings moved into the
    // station still point to this log.
    std::optional<StationLog> log;
    StationSettings settings = SettingsOf(context, log);
    // Read before the settings are moved into the station, which leaves their programmer pointer
    // empty.
    const FieldWatch::Kind kind = settings.programmer->Kind();
    const QStringList ports = context.options.PortNames();
    const bool several = ReaderNames(ports).Several();
    ProgrammingStation station(std::move(settings), ports,
                               StationWords(kind, ports, log ? log->Path() : QString(), context.events));
    // Leaves by throwing on every path, so nothing after a call to it runs. The summary goes out
    // as an event because the command ends in an error and has no result to carry it.
    const auto fail = [&](const CliError &error) {
        if (station.AnySeen()) { // what was done before the run failed, as the result of a command reads
            // Given no stop, since the run failed and was not stopped; the text then opens with
            // the tally itself.
            CommandResult summary = SummaryResult(station.Summary(std::nullopt), several);
            summary.json.insert(QStringLiteral("command"), context.call.name);
            summary.json.insert(QStringLiteral("ok"), false);
            context.events(summary);
        }
        throw error;
    };
    std::optional<ExitCode> stop;
    try {
        stop = RunOnReaders(context, station);
    } catch (const CliError &error) { // a record that could not be kept says what became of its tag, the error too
        const std::optional<UnkeptRecord> unkept = station.Unkept();
        // An unkept record goes before the error caught: the error names only the cause, while
        // UnkeptError also tells what became of the tag.
        fail(unkept ? UnkeptError(kind, *unkept) : error);
    }
    // The loop can also end without an error, for instance by Ctrl+C, while a record is still
    // unkept. Without this second check such a run would pass for a normal one.
    if (const std::optional<UnkeptRecord> unkept = station.Unkept())
        fail(UnkeptError(kind, *unkept));
    return SummaryResult(station.Summary(stop), several);
}
} // namespace StationCommands
