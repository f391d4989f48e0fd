/*
 * Declares the program's options, the commands' options and the commands themselves, and answers
 * questions about them: how an option is spelled, what a usage line looks like, which command the
 * typed words name. The help texts take their numbers, defaults and format names from the
 * constants of the code that does the work, so they follow when those change. A command lists its
 * options by name, and CommandOption looks up the full declaration. The lists are built on first
 * use and kept, and what the functions return by reference or pointer points into them.
 */
#include "cli/parsing/CliCommands.h"

#include "cli/commands/CardCommands.h"
#include "cli/commands/CardRestore.h"
#include "cli/commands/ConvertCommand.h"
#include "cli/commands/NdefCommands.h"
#include "cli/commands/PortList.h"
#include "cli/commands/StationCommands.h"
#include "cli/commands/TagCommands.h"
#include "cli/parsing/CommandCall.h"
#include "cli/parsing/NdefMessageOptions.h"
#include "cli/parsing/OptionNames.h"
#include "dumps/DumpFormats.h"
#include "link/FrameTrace.h"
#include "link/PortAddress.h"
#include "operations/FieldWatch.h"
#include "operations/InputFile.h"
#include "operations/SerialNumbers.h"
#include "operations/Session.h"
#include "protocol/CommandSet.h"
#include "protocol/LineSpeeds.h"

#include "BuildSettings.h"

#include <algorithm>
#include <stdexcept>

namespace {
// Serves both as the values --baud offers and as the list in its help text, in the order of
// LineSpeeds::All.
QStringList SpeedValues() {
    QStringList speeds;
    for (const int baud : LineSpeeds::All)
        speeds << QString::number(baud);
    return speeds;
}

// Compares the long name only, so "o" does not find --output. An unknown name throws instead of
// giving an empty declaration: a command that lists an option nobody declared fails as soon as its
// usage line or its completion is built.
const OptionDeclaration &Named(const QList<OptionDeclaration> &options, const QString &name) {
    for (const OptionDeclaration &option : options)
        if (option.name == name)
            return option;
    throw std::out_of_range("no option named --" + name.toStdString());
}

// The values, the default marked: "a (default) or b".
QString Choices(const QStringList &values, const QString &byDefault) {
    // The default has to be one of the values, spelled the same: indexOf gives -1 otherwise, which
    // is no valid index. The values a, b and c with the default b give "a, b (default) or c".
    QStringList described = values;
    described[values.indexOf(byDefault)] += QStringLiteral(" (default)");
    return CliCommands::Alternatives(described);
}

// How many hexadecimal digits write so many bytes.
std::size_t HexDigits(std::size_t bytes) {
    // Two digits a byte, so a block of 16 bytes takes 32 digits.
    return 2 * bytes;
}

// Sets the name alone and leaves the kind and the optional mark at what the declaration starts
// with.
ArgumentDeclaration Word(const char *name) {
    return {QLatin1String(name)};
}

// A file that need not be a dump. The difference from Dump matters to the completion, which leaves
// the programming logs out where a command takes nothing but dumps.
ArgumentDeclaration File(const char *name) {
    return {QLatin1String(name), ArgumentDeclaration::Kind::File};
}

// Counts as a file for TakesFiles just as File does; only the files offered by the completion
// differ.
ArgumentDeclaration Dump(const char *name) {
    return {QLatin1String(name), ArgumentDeclaration::Kind::Dump};
}

// Takes the argument by value and hands back the marked copy, so it wraps around the makers above,
// as in Optional(Word("COUNT")). MinArguments then no longer counts it, and Usage puts it in
// brackets.
ArgumentDeclaration Optional(ArgumentDeclaration argument) {
    argument.optional = true;
    return argument;
}

// The name of a serial number format, marked where it is the default: "hex (default)".
QString SerialFormatName(SerialNumbers::Format format) {
    // Compares with SerialNumbers::DefaultFormat, so the mark in the help moves along when that
    // default changes.
    const QString name = SerialNumbers::FormatName(format);
    return format == SerialNumbers::DefaultFormat ? name + QStringLiteral(" (default)") : name;
}

// A command on the board, such as a read.
template <CommandResult (*Command)(Session &, const CommandCall &)>
CommandResult OnBoard(const CommandContext &context) {
    // Gives a function that wants a session and the call the shape of a CommandRunner. That is a
    // plain function pointer and cannot carry a captured function, so the command is a template
    // argument and each one gets a runner of its own. The session is asked for before the command
    // starts, so a command that needs no port must not be declared through this.
    return Command(context.board(), context.call);
}

// Having the session is not enough here: it greets the board only when it opens, and this command
// has no request of its own that would make it do so. The JSON stays empty; Output adds "ok" and
// the command's name.
CommandResult Connect(const CommandContext &context) {
    Session &board = context.board();
    // With --no-connect nobody sends the handshake on opening, so it goes out as an ordinary
    // request, and Open below does not make up for it.
    if (context.options.noConnect) // the session skipped the handshake; this command is there to make it
        board.Require(ConnectRequest::Code, ConnectRequest{BuildSettings::ConnectTag}.Payload());
    board.Open(); // the handshake runs as the session opens
    return {{}, {QStringLiteral("connected")}};
}
} // namespace

// Without dashes and with the short name first, or the long name alone where there is no short
// one.
QStringList OptionDeclaration::Names() const {
    return shortName.isEmpty() ? QStringList{name} : QStringList{shortName, name};
}

// The shortest way to type it: -o for the option with both names, --force for one with the long
// name only.
QString OptionDeclaration::Typed() const {
    return Typings().first();
}

// A value name that was declared wins. Only a choice without one shows its values, so a and b give
// "a|b"; --from and --to declare FORMAT, which keeps the list of formats out of the usage lines.
QString OptionDeclaration::ValueName() const {
    return valueName.isEmpty() && kind == ValueKind::Choice ? values.join(u'|') : valueName;
}

// Uses the long spelling, unlike Typed: "--output FILE" where a usage line has "-o FILE". It is
// meant for options that take a value, since the blank is added in any case.
QString OptionDeclaration::WithValue() const {
    return Typings().last() + u' ' + ValueName();
}

// The short spelling comes before the long one, and the long one is there for every option. Typed
// and WithValue rely on both: they take the first and the last entry without asking whether the
// list is empty.
QStringList OptionDeclaration::Typings() const {
    QStringList typings;
    if (!shortName.isEmpty())
        typings << u'-' + shortName;
    return typings << QStringLiteral("--") + name;
}

// Counts the arguments whose optional mark is false: 1 for read, where COUNT may be left out, and
// 0 for program, whose template may be.
qsizetype CommandDeclaration::MinArguments() const {
    return std::ranges::count(arguments, false, &ArgumentDeclaration::optional);
}

// Asks for anything but a plain word, so files and dumps both count, optional ones too.
bool CommandDeclaration::TakesFiles() const {
    return std::ranges::any_of(arguments, [](const ArgumentDeclaration &argument) {
        return argument.kind != ArgumentDeclaration::Kind::Word;
    });
}

// Builds the line from left to right: name, options in the order declared, then arguments. An
// optional option opens a bracket that stays open, because the options after it may belong to it.
// An optional --text, --lang within it and an optional --mime come out as "[--text TEXT [--lang
// xx]] [--mime TYPE:FILE]".
QString CommandDeclaration::Usage() const {
    QStringList words{name};
    bool inBrackets = false;
    // Puts the bracket on whichever word came last, so it also takes in the options that followed
    // the one that opened it. Without an open bracket it does nothing, which lets the cases below
    // call it freely. The list starts with the command's name, so there is a last word.
    const auto close = [&] {
        if (inBrackets)
            words.last() += u']';
        inBrackets = false;
    };
    for (const TakenOption &taken : options) {
        const OptionDeclaration &option = CliCommands::CommandOption(taken.name);
        // Not WithValue, which would give the long spelling and leave a blank after a flag.
        const QString typed =
            option.kind == ValueKind::None ? option.Typed() : option.Typed() + u' ' + option.ValueName();
        // Optional and Required end the bracket before them. With and Within leave it open and so
        // belong to the option before them, which means that their place in the command's list
        // matters: --title has to come right after the smart poster option it goes with.
        switch (taken.use) {
        case OptionUse::Optional:
            close();
            words << u'[' + typed;
            inBrackets = true;
            break;
        case OptionUse::Required:
            close();
            words << typed;
            break;
        case OptionUse::With:
            words << typed;
            break;
        case OptionUse::Within:
            words << u'[' + typed + u']';
            break;
        }
    }
    // The last bracket has to end before the arguments are added, or it would close behind them
    // and make them look like part of the option.
    close();
    for (const ArgumentDeclaration &argument : arguments)
        words << (argument.optional ? u'[' + argument.name + u']' : argument.name);
    return words.join(u' ');
}

namespace CliCommands {
// No values give an empty text and one value gives itself; a, b and c give "a, b or c". The early
// return also keeps last() away from an empty list.
QString Alternatives(const QStringList &values) {
    if (values.size() < 2)
        return values.join(QString());
    return QStringLiteral("%1 or %2").arg(values.first(values.size() - 1).join(QStringLiteral(", ")), values.last());
}

// Built at the first call and kept until the program ends, so the references that ProgramOption
// gives out stay good. The completion offers the options in the order they have here. An entry
// gives the long name, short name, kind, value name and help, and for a choice the values it
// allows.
const QList<OptionDeclaration> &ProgramOptions() {
    static const QList<OptionDeclaration> options{
        {Opt::Port, QStringLiteral("p"), ValueKind::Device, QStringLiteral("PATH"),
         QStringLiteral("The serial device, or %1 for one on the network (default: $%2); given again, program and "
                        "watch drive a reader on each.")
             .arg(PortAddress::NetworkForms(), PortVariable)},
        {Opt::Baud, QStringLiteral("b"), ValueKind::Choice, QStringLiteral("N"),
         QStringLiteral("%1; 8 data bits, no parity, 1 stop bit.")
             .arg(Choices(SpeedValues(), QString::number(GlobalOptions::DefaultBaud))),
         SpeedValues()},
        {Opt::Timeout, QStringLiteral("t"), ValueKind::Text, QStringLiteral("MS"),
         QStringLiteral("How long to wait for each reply (default: from the speed).")},
        {Opt::Json, {}, ValueKind::None, {}, QStringLiteral("Results as JSON, one object per command.")},
        {Opt::Trace, {}, ValueKind::None, {}, QStringLiteral("Every frame on standard error.")},
        {Opt::NoConnect,
         {},
         ValueKind::None,
         {},
         QStringLiteral("Skip the %1 handshake.").arg(FrameTrace::CommandCode(ConnectRequest::Code))},
    };
    return options;
}

// One list for the commands together, so an option that several of them take, such as --force, has
// one help text that must fit each. Which command takes which option is said in All.
const QList<OptionDeclaration> &CommandOptions() {
    // The function runs once, on the first call, and is there so that the names of the formats are
    // put together a single time for the help of both --from and --to.
    static const QList<OptionDeclaration> options = [] {
        const QString formats = Alternatives(DumpFormatNames());
        return QList<OptionDeclaration>{
            {Opt::Uid,
             {},
             ValueKind::Text,
             QStringLiteral("HEX"),
             QStringLiteral("The tag's identifier, %1 hexadecimal digits.").arg(HexDigits(Tag15693::UidSize))},
            {Opt::Verify, {}, ValueKind::None, {}, QStringLiteral("Read the block back and fail if it differs.")},
            {Opt::Output, QStringLiteral("o"), ValueKind::File, QStringLiteral("FILE"),
             QStringLiteral("The file to write; %1 is standard output.").arg(StandardStream)},
            {Opt::Force,
             {},
             ValueKind::None,
             {},
             QStringLiteral("Overwrite, write to another tag or a protected block.")},
            {Opt::Key,
             {},
             ValueKind::Text,
             QStringLiteral("HEX"),
             QStringLiteral("The sector key, %1 hexadecimal digits (default: $%2).")
                 .arg(HexDigits(Card14443::KeySize))
                 .arg(CardCommands::KeyVariable)},
            {Opt::KeyType,
             {},
             ValueKind::Choice,
             {},
             QStringLiteral("Which key it is: %1.")
                 .arg(Choices(CardCommands::KeyTypeNames(), CardCommands::KeyTypeNames()[Card14443::KeyTypeA])),
             CardCommands::KeyTypeNames()},
            {Opt::KeepGoing, {}, ValueKind::None, {}, QStringLiteral("Run every line even after a failure.")},
            {Opt::Interval,
             {},
             ValueKind::Text,
             QStringLiteral("MS"),
             QStringLiteral("How often to ask what is in the field (default %1).")
                 .arg(FieldWatch::DefaultInterval.count())},
            {Opt::Card,
             {},
             ValueKind::None,
             {},
             QStringLiteral("Sector cards (%1) instead of tags (%2).")
                 .arg(FrameTrace::CommandCode(Cmd::ReadSerial14443), FrameTrace::CommandCode(Cmd::ReadSerial15693))},
            {Opt::SerialBlock,
             {},
             ValueKind::Text,
             QStringLiteral("N"),
             QStringLiteral("The template's block that takes the serial number.")},
            {Opt::SerialStart, {}, ValueKind::Text, QStringLiteral("S"), QStringLiteral("The first serial number.")},
            {Opt::SerialStep,
             {},
             ValueKind::Text,
             QStringLiteral("K"),
             QStringLiteral("From one serial number to the next (default %1).").arg(SerialNumbers::DefaultStep)},
            {Opt::SerialFormat,
             {},
             ValueKind::Choice,
             {},
             QStringLiteral("%1: 8 hex digits; %2: 8 decimal digits, two a byte.")
                 .arg(SerialFormatName(SerialNumbers::Format::Hex), SerialFormatName(SerialNumbers::Format::Decimal)),
             SerialNumbers::FormatNames()},
            {Opt::Count, {}, ValueKind::Text, QStringLiteral("C"), QStringLiteral("Stop once C tags were programmed.")},
            {Opt::Log,
             {},
             ValueKind::File,
             QStringLiteral("FILE"),
             QStringLiteral("The CSV log, read to go on where a run stopped; a record a tag.")},
            {Opt::Again, {}, ValueKind::None, {}, QStringLiteral("Program tags the log says are programmed already.")},
            {Opt::From,
             {},
             ValueKind::Choice,
             QStringLiteral("FORMAT"),
             QStringLiteral("The input's format: %1 (default: by its name).").arg(formats),
             DumpFormatNames()},
            {Opt::To,
             {},
             ValueKind::Choice,
             QStringLiteral("FORMAT"),
             QStringLiteral("The output's format: %1 (default: by its name).").arg(formats),
             DumpFormatNames()},
            {Opt::Fill,
             {},
             ValueKind::Text,
             QStringLiteral("HEX"),
             QStringLiteral("Unknown card blocks are written as this byte, for formats that cannot mark them.")},
            {Opt::Trailers,
             {},
             ValueKind::None,
             {},
             QStringLiteral("Write the sector trailers too, which set the keys.")},
            {Opt::Uri,
             {},
             ValueKind::Text,
             QStringLiteral("URL"),
             QStringLiteral("An NDEF URI record; record options make records in the order given.")},
            {Opt::Text, {}, ValueKind::Text, QStringLiteral("TEXT"), QStringLiteral("An NDEF Text record.")},
            {Opt::Lang,
             {},
             ValueKind::Text,
             QStringLiteral("xx"),
             QStringLiteral("The language of the text or smart poster title before it (default %1).")
                 .arg(DefaultLanguage)},
            {Opt::Mime,
             {},
             ValueKind::Text,
             QStringLiteral("TYPE:FILE"),
             QStringLiteral("An NDEF MIME record: its media type, a colon, the file of its payload.")},
            {Opt::SmartPoster,
             {},
             ValueKind::Text,
             QStringLiteral("URL"),
             QStringLiteral("An NDEF smart poster of the URL, with the --title after it.")},
            {Opt::Title,
             {},
             ValueKind::Text,
             QStringLiteral("TEXT"),
             QStringLiteral("The title of the --smart-poster or --ndef-smart-poster before it.")},
            {Opt::NdefUri,
             {},
             ValueKind::Text,
             QStringLiteral("URL"),
             QStringLiteral("An NDEF URI record made for each tag: {uid} is its identifier, {serial} its serial "
                            "number, {{ and }} a brace.")},
            {Opt::NdefText,
             {},
             ValueKind::Text,
             QStringLiteral("TEXT"),
             QStringLiteral("An NDEF Text record made for each tag, with the same fields.")},
            {Opt::NdefSmartPoster,
             {},
             ValueKind::Text,
             QStringLiteral("URL"),
             QStringLiteral("An NDEF smart poster made for each tag, with the --title after it; the same fields.")},
            {Opt::Message,
             {},
             ValueKind::File,
             QStringLiteral("FILE"),
             QStringLiteral("The raw bytes of a whole NDEF message, instead of record options.")},
            {Opt::ZeroKeyAIsReal,
             {},
             ValueKind::None,
             {},
             QStringLiteral("A card dump's key A of all zeros is the real key, not one left unknown.")},
        };
    }();
    return options;
}

// Throws std::out_of_range for a name that is not declared, so the names listed in All must each
// have an entry in CommandOptions; the program's own options are not searched.
const OptionDeclaration &CommandOption(const QString &name) {
    return Named(CommandOptions(), name);
}

// The same for the options typed before the command, with the same exception for an unknown name;
// a command's option is not found here.
const OptionDeclaration &ProgramOption(const QString &name) {
    return Named(ProgramOptions(), name);
}

// The order here is the order in which FirstWords, Subcommands and the completion give the
// commands. A name of two words makes its first word a group, with no entry for the group itself.
// The commands that work without a port say needsPort = false and have a runner that leaves
// context.board alone; a change to one of the two needs the other.
const QList<CommandDeclaration> &All() {
    // The entries must not call Find, Subcommands or FirstWords while the list is being built:
    // these come back to All, and entering a static's initialisation again from within itself is
    // undefined. The runners without a function of the right shape are lambdas that capture
    // nothing, as only those turn into a function pointer. The entry for batch names no runner, so
    // a caller has to deal with that command before it calls run.
    static const QList<CommandDeclaration> commands{
        {.name = QStringLiteral("ports"),
         .summary = QStringLiteral("list the serial ports"),
         .example = QStringLiteral("ports"),
         .needsPort = false,
         .run = [](const CommandContext &) { return ListPorts(); }},
        {.name = QStringLiteral("connect"),
         .summary = QStringLiteral("the handshake alone"),
         .example = QStringLiteral("connect"),
         .run = &Connect},
        {.name = QStringLiteral("serial"),
         .summary = QStringLiteral("the tag's identifier (%1)").arg(FrameTrace::CommandCode(Cmd::ReadSerial15693)),
         .example = QStringLiteral("serial"),
         .run = &OnBoard<&TagCommands::Serial>},
        {.name = QStringLiteral("card-serial"),
         .summary = QStringLiteral("the card's serial number (%1)").arg(FrameTrace::CommandCode(Cmd::ReadSerial14443)),
         .example = QStringLiteral("card-serial"),
         .run = &OnBoard<&CardCommands::Serial>},
        {.name = QStringLiteral("info"),
         .summary = QStringLiteral("tag information (%1)").arg(FrameTrace::CommandCode(Cmd::TagInfo15693)),
         .example = QStringLiteral("info --uid E004010012345678"),
         .options = {Opt::Uid},
         .run = &OnBoard<&TagCommands::Info>},
        {.name = QStringLiteral("read"),
         .summary = QStringLiteral("COUNT blocks from FIRST (default %1)").arg(TagCommands::DefaultReadCount),
         .example = QStringLiteral("read 0 8"),
         .options = {Opt::Uid},
         .arguments = {Word("FIRST"), Optional(Word("COUNT"))},
         .run = &OnBoard<&TagCommands::Read>},
        {.name = QStringLiteral("write"),
         .summary = QStringLiteral("one block, %1 hex digits").arg(HexDigits(Tag15693::BlockSize)),
         .example = QStringLiteral("write --verify 5 DEADBEEF"),
         .options = {Opt::Uid, Opt::Verify},
         .arguments = {Word("BLOCK"), Word("DATA")},
         .run = &OnBoard<&TagCommands::Write>},
        {.name = QStringLiteral("dump"),
         .summary = QStringLiteral("the whole tag to JSON, or by FILE's name to %1")
                        .arg(Alternatives(ExtensionsHolding(false))),
         .example = QStringLiteral("dump -o tag.json"),
         .options = {Opt::Uid, Opt::Output, Opt::Force},
         .run = &OnBoard<&TagCommands::Dump>},
        {.name = QStringLiteral("restore"),
         .summary = QStringLiteral("write a dump (any format convert reads) back, verifying each block"),
         .example = QStringLiteral("restore tag.json"),
         .options = {Opt::Uid, Opt::Force},
         .arguments = {Dump("FILE")},
         .run = &OnBoard<&TagCommands::Restore>},
        {.name = QStringLiteral("card-read"),
         .summary = QStringLiteral("one %1-byte card block (%2)")
                        .arg(Card14443::BlockSize)
                        .arg(FrameTrace::CommandCode(Cmd::ReadBlock14443)),
         .example = QStringLiteral("card-read --key FFFFFFFFFFFF 1 2"),
         .options = {Opt::Key, Opt::KeyType},
         .arguments = {Word("SECTOR"), Word("BLOCK")},
         .run = &OnBoard<&CardCommands::Read>},
        {.name = QStringLiteral("card-write"),
         .summary = QStringLiteral("one card block, %1 hex digits (%2); block 0 and trailers need --force")
                        .arg(HexDigits(Card14443::BlockSize))
                        .arg(FrameTrace::CommandCode(Cmd::WriteBlock14443)),
         .example = QStringLiteral("card-write --key FFFFFFFFFFFF 1 2 00112233445566778899AABBCCDDEEFF"),
         .options = {Opt::Key, Opt::KeyType, Opt::Force},
         .arguments = {Word("SECTOR"), Word("BLOCK"), Word("DATA")},
         .run = &OnBoard<&CardCommands::Write>},
        {.name = QStringLiteral("card-dump"),
         .summary = QStringLiteral("all %1 card blocks to JSON, or by FILE's name to %2; --fill writes unknown "
                                   "blocks as that byte")
                        .arg(Card14443::BlockCount)
                        .arg(Alternatives(ExtensionsHolding(true))),
         .example = QStringLiteral("card-dump --key FFFFFFFFFFFF -o card.mfd --fill 00"),
         .options = {Opt::Key, Opt::KeyType, Opt::Output, Opt::Force, Opt::Fill},
         .run = &OnBoard<&CardCommands::Dump>},
        {.name = QStringLiteral("card-restore"),
         .summary =
             QStringLiteral("write a card dump's blocks back, verifying each; never block 0, the sector "
                            "trailers (the keys) only with --trailers and a known key A, unknown blocks skipped"),
         .example = QStringLiteral("card-restore --key FFFFFFFFFFFF card.mfd"),
         .options = {Opt::Key, Opt::KeyType, Opt::Trailers, Opt::ZeroKeyAIsReal, Opt::Force},
         .arguments = {Dump("FILE")},
         .run = &OnBoard<&CardRestore>},
        {.name = QStringLiteral("convert"),
         .summary = QStringLiteral("a tag or card dump into another format, by the names' extensions (%1) or --from "
                                   "and --to; needs no port")
                        .arg(DumpExtensions().join(QStringLiteral(", "))),
         .example = QStringLiteral("convert tag.json tag.nfc"),
         .options = {Opt::From, Opt::To, Opt::Fill, Opt::ZeroKeyAIsReal, Opt::Force},
         .arguments = {Dump("IN"), Dump("OUT")},
         .needsPort = false,
         .run = [](const CommandContext &context) { return Convert(context.call); }},
        {.name = QStringLiteral("ndef read"),
         .summary = QStringLiteral("the tag's NDEF message (--card: the card's NDEF sectors), each record decoded"),
         .example = QStringLiteral("ndef read"),
         .options = {Opt::Uid, Opt::Card},
         .run = &OnBoard<&NdefCommands::Read>},
        {.name = QStringLiteral("ndef write"),
         .summary = QStringLiteral("an NDEF message to a formatted tag, a record an option in order; only the blocks "
                                   "that change, each verified"),
         .example = QStringLiteral("ndef write --uri https://www.example.com --text Hello"),
         .options = {Opt::Uid,
                     Opt::Uri,
                     Opt::Text,
                     {Opt::Lang, OptionUse::Within},
                     Opt::Mime,
                     Opt::SmartPoster,
                     {Opt::Title, OptionUse::With},
                     Opt::Message},
         .run = &OnBoard<&NdefCommands::Write>},
        {.name = QStringLiteral("ndef format"),
         .summary = QStringLiteral("a capability container for the tag's memory and an empty NDEF message; a block 0 "
                                   "that is not blank only with --force"),
         .example = QStringLiteral("ndef format"),
         .options = {Opt::Uid, Opt::Force},
         .run = &OnBoard<&NdefCommands::Format>},
        {.name = QStringLiteral("ndef show"),
         .summary = QStringLiteral("the NDEF message in a tag or card dump of any format convert reads; needs no port"),
         .example = QStringLiteral("ndef show tag.nfc"),
         .options = {Opt::From},
         .arguments = {Dump("FILE")},
         .needsPort = false,
         .run = [](const CommandContext &context) { return NdefCommands::Show(context.call); }},
        {.name = QStringLiteral("ndef encode"),
         .summary = QStringLiteral("the raw bytes of an NDEF message to FILE (%1 prints them in hex); needs no port")
                        .arg(StandardStream),
         .example = QStringLiteral("ndef encode --smart-poster https://www.example.com --title Example -o poster.ndef"),
         .options = {Opt::Uri,
                     Opt::Text,
                     {Opt::Lang, OptionUse::Within},
                     Opt::Mime,
                     Opt::SmartPoster,
                     {Opt::Title, OptionUse::With},
                     {Opt::Output, OptionUse::Required},
                     Opt::Force},
         .needsPort = false,
         .run = [](const CommandContext &context) { return NdefCommands::Encode(context.call); }},
        {.name = QStringLiteral("watch"),
         .summary = QStringLiteral("a line as a tag (card) arrives or leaves, until Ctrl+C"),
         .example = QStringLiteral("watch --interval 100"),
         .options = {Opt::Interval, Opt::Card},
         .severalReaders = true,
         .run = &StationCommands::Watch},
        {.name = QStringLiteral("program"),
         .summary = QStringLiteral("write TEMPLATE to each tag (or, for a card dump, each card) put on the reader, "
                                   "and/or an NDEF message made for each tag, verified, until C or Ctrl+C; with --port "
                                   "given again, on each reader at once"),
         .example =
             QStringLiteral("program --ndef-uri 'https://example.com/p/{serial}' --serial-start 1 --log run.csv"),
         .options = {Opt::NdefUri,
                     Opt::NdefText,
                     {Opt::Lang, OptionUse::Within},
                     Opt::NdefSmartPoster,
                     {Opt::Title, OptionUse::With},
                     Opt::SerialStart,
                     {Opt::SerialStep, OptionUse::Within},
                     {Opt::SerialFormat, OptionUse::Within},
                     Opt::SerialBlock,
                     Opt::Count,
                     Opt::Log,
                     Opt::Again,
                     Opt::Interval,
                     Opt::Force,
                     Opt::Key,
                     {Opt::KeyType, OptionUse::Within}},
         .arguments = {Optional(Dump("TEMPLATE"))},
         .severalReaders = true,
         .run = &StationCommands::Program},
        {.name = QStringLiteral("batch"),
         .summary = QStringLiteral("commands from FILE or standard input"),
         .example = QStringLiteral("batch --keep-going station.txt"),
         .options = {Opt::KeepGoing},
         .arguments = {Optional(File("FILE"))}},
    };
    return commands;
}

// The whole name has to match, for a command of two words with a single blank between them: "ndef
// read" is found and "ndef" is not. An unknown name gives null, which the caller must check. The
// pointer leads into the list kept by All and stays good.
const CommandDeclaration *Find(const QString &name) {
    for (const CommandDeclaration &command : All())
        if (command.name == name)
            return &command;
    return nullptr;
}

// Works on the words as typed, arguments and all: "read 0 8" gives read, "ndef show tag.nfc" gives
// ndef show.
const CommandDeclaration *FindIn(const QStringList &words) {
    // Once the first word is a group, the second has to be one of its commands: "ndef 5" gives
    // null and does not fall back to the first word. A command such as read has no subcommands, so
    // its second word is left alone as an argument.
    if (words.size() > 1 && !Subcommands(words[0]).isEmpty())
        return Find(words[0] + u' ' + words[1]);
    // The check for an empty list comes before words[0] is read. A group typed alone ends up here
    // too and gives null, as no command bears its name.
    return words.isEmpty() ? nullptr : Find(words[0]);
}

// Gives the second words only: read, write, format, show and encode for ndef. For anything that is
// not a group the list is empty, and that is how FindIn and the completion tell groups from
// commands.
QStringList Subcommands(const QString &group) {
    QStringList names;
    for (const CommandDeclaration &command : All())
        if (command.Words() == 2 && command.name.section(u' ', 0, 0) == group)
            names << command.name.section(u' ', 1);
    return names;
}

// A group comes once, at the place of its first command, however many commands it has: the five
// that begin with ndef add a single word. The completion offers this list as long as no command
// has been typed.
QStringList FirstWords() {
    QStringList words;
    for (const CommandDeclaration &command : All())
        if (const QString first = command.name.section(u' ', 0, 0); !words.contains(first))
            words << first;
    return words;
}
} // namespace CliCommands
