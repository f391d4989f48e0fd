/*
 * Declares the program's options and commands and looks them up by name. The commands sit in one
 * table, each with its usage, the options it takes, its argument counts and, for all but batch,
 * the function that runs it; RunReported and RunCommand reach that function through Find. The
 * tables are built on first use and stay unchanged, so references and pointers into them hold for
 * the rest of the run. Speeds and dump formats come from the code that defines them, which keeps
 * accepted values and help text in step.
 */
#include "cli/CliCommands.h"

#include "cli/CardCommands.h"
#include "cli/CardRestore.h"
#include "cli/CommandLine.h"
#include "cli/ConvertCommand.h"
#include "cli/NdefCommands.h"
#include "cli/PortList.h"
#include "cli/Session.h"
#include "cli/StationCommands.h"
#include "cli/TagCommands.h"
#include "dumps/DumpFormats.h"
#include "protocol/CommandSet.h"
#include "protocol/LineSpeeds.h"

#include "BuildSettings.h"

#include <stdexcept>

namespace {
// Values as a sentence names them: "a, b or c".
QString Alternatives(const QStringList &values) {
    // An empty list gives an empty text and a single value stands alone. Both have to leave here:
    // below, a single value would come out as " or a", and an empty list would be asked for its
    // first -1 elements.
    if (values.size() < 2)
        return values.join(QString());
    // For a, b and c the first part is "a, b" and the last "c", giving "a, b or c"; two values get
    // no comma. Both parts go to one arg call, so a percent sign and digit inside a value would
    // not be taken for a placeholder.
    return QStringLiteral("%1 or %2").arg(values.first(values.size() - 1).join(QStringLiteral(", ")), values.last());
}

QStringList SpeedValues() {
    QStringList speeds;
    for (const int baud : LineSpeeds::All)
        speeds << QString::number(baud);
    return speeds;
}

QStringList FormatValues() {
    // DumpFormatNames gives one text, so the separator here has to match its own exactly, the
    // space included. With another separator the names would stay joined in one value, the only
    // choice then declared for --from and --to.
    return DumpFormatNames().split(QStringLiteral(", "));
}

// A command on the board, such as a read.
template <CommandResult (*Command)(Session &, const CommandCall &)>
CommandResult OnBoard(const CommandContext &context) {
    // The command is a template argument, so each use is a plain function that takes a
    // CommandContext and fits the table's run. The session is fetched before the command looks at
    // its arguments, but the port opens only with the first request, so a command can still refuse
    // bad arguments without touching the device.
    return Command(context.board(), context.call);
}

// Without --no-connect, Open alone brings the handshake about, through
// BoardConnection::OpenAndGreet. With it, opening the session only opens the port, so the request
// is made here. Made unconditionally, it would send the handshake twice in the ordinary case.
CommandResult Connect(const CommandContext &context) {
    Session &board = context.board();
    if (context.options.noConnect) // the session skipped the handshake; this command is there to make it
        board.Require(ConnectRequest::Code, ConnectRequest{BuildSettings::ConnectTag}.Payload());
    board.Open(); // the handshake runs as the session opens
    return {{}, {QStringLiteral("connected")}};
}
} // namespace

// The short name comes first when there is one: output gives "o" and "output", uid gives "uid"
// alone. The names carry no dashes; Typed adds them.
QStringList OptionDeclaration::Names() const {
    return shortName.isEmpty() ? QStringList{name} : QStringList{shortName, name};
}

QString OptionDeclaration::Typed() const {
    return shortName.isEmpty() ? QStringLiteral("--") + name : QStringLiteral("-") + shortName;
}

// A choice without a value name of its own shows its values, so key-type gives "a|b" and
// serial-format "hex|dec". The options --from and --to are choices too but set FORMAT, which keeps
// their longer list out. A flag has neither and gives an empty text.
QString OptionDeclaration::ValueName() const {
    return valueName.isEmpty() && kind == ValueKind::Choice ? values.join(u'|') : valueName;
}

namespace CliCommands {
// The options that belong to the program rather than to one command. The lambda builds the list as
// the initialiser of a static, which C++ runs once, on the first call, even if several threads
// call together.
const QList<OptionDeclaration> &ProgramOptions() {
    static const QList<OptionDeclaration> options = [] {
        const QStringList speeds = SpeedValues();
        // A second list, for the help only: the mark for the default goes in here, while speeds
        // stays plain for the accepted values. Marked in speeds itself, the default would be
        // declared as a value ending in " (default)".
        QStringList described = speeds;
        // DefaultBaud has to be one of LineSpeeds::All. For a speed not in the list indexOf gives
        // -1, and no element stands at that index.
        described[speeds.indexOf(QString::number(::GlobalOptions::DefaultBaud))] += QStringLiteral(" (default)");
        // Each entry gives, in order, the long name, the short name, the kind of value, the
        // value's name, the description and, for a choice, the accepted values. Position alone
        // tells the texts apart, so two of them exchanged would still compile. Empty braces stand
        // for no short name or no value name.
        return QList<OptionDeclaration>{
            {QStringLiteral("port"), QStringLiteral("p"), ValueKind::Device, QStringLiteral("PATH"),
             QStringLiteral("The serial device, or socket://HOST:PORT or rfc2217://HOST:PORT for one on the "
                            "network (default: $%1); given again, program and watch drive a reader on each.")
                 .arg(PortVariable)},
            {QStringLiteral("baud"), QStringLiteral("b"), ValueKind::Choice, QStringLiteral("N"),
             QStringLiteral("%1; 8 data bits, no parity, 1 stop bit.").arg(Alternatives(described)), speeds},
            {QStringLiteral("timeout"), QStringLiteral("t"), ValueKind::Text, QStringLiteral("MS"),
             QStringLiteral("How long to wait for each reply (default: from the speed).")},
            {QStringLiteral("json"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("Results as JSON, one object per command.")},
            {QStringLiteral("trace"), {}, ValueKind::None, {}, QStringLiteral("Every frame on standard error.")},
            {QStringLiteral("no-connect"), {}, ValueKind::None, {}, QStringLiteral("Skip the A0 handshake.")},
        };
    }();
    return options;
}

// One declaration serves every command that names the option, so its text has to hold for them
// all: --force covers overwriting a file as well as writing to another tag or a protected block. A
// name listed by a command in All has to appear here for CommandOption to find it.
const QList<OptionDeclaration> &CommandOptions() {
    static const QList<OptionDeclaration> options = [] {
        const QString formats = Alternatives(FormatValues());
        // The kind follows the form of the value. --message is a File because its value is a path,
        // while --mime is Text because a media type and a colon stand before the path. Numbers
        // such as --count and --interval are Text as well, and their entries hold no range. The
        // order of the NDEF record options matters on the command line, where --lang and --title
        // belong to the option before them, not in this list.
        return QList<OptionDeclaration>{
            {QStringLiteral("uid"),
             {},
             ValueKind::Text,
             QStringLiteral("HEX"),
             QStringLiteral("The tag's identifier, 16 hexadecimal digits.")},
            {QStringLiteral("verify"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("Read the block back and fail if it differs.")},
            {QStringLiteral("output"), QStringLiteral("o"), ValueKind::File, QStringLiteral("FILE"),
             QStringLiteral("The file to write; - is standard output.")},
            {QStringLiteral("force"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("Overwrite, write to another tag or a protected block.")},
            {QStringLiteral("key"),
             {},
             ValueKind::Text,
             QStringLiteral("HEX"),
             QStringLiteral("The sector key, 12 hexadecimal digits (default: $QUORVAN_KEY).")},
            {QStringLiteral("key-type"),
             {},
             ValueKind::Choice,
             {},
             QStringLiteral("Which key it is: a (default) or b."),
             {QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("keep-going"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("Run every line even after a failure.")},
            {QStringLiteral("interval"),
             {},
             ValueKind::Text,
             QStringLiteral("MS"),
             QStringLiteral("How often to ask what is in the field (default 200).")},
            {QStringLiteral("card"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("Sector cards (A1) instead of tags (A4).")},
            {QStringLiteral("serial-block"),
             {},
             ValueKind::Text,
             QStringLiteral("N"),
             QStringLiteral("The template's block that takes the serial number.")},
            {QStringLiteral("serial-start"),
             {},
             ValueKind::Text,
             QStringLiteral("S"),
             QStringLiteral("The first serial number.")},
            {QStringLiteral("serial-step"),
             {},
             ValueKind::Text,
             QStringLiteral("K"),
             QStringLiteral("From one serial number to the next (default 1).")},
            {QStringLiteral("serial-format"),
             {},
             ValueKind::Choice,
             {},
             QStringLiteral("hex (default): 8 hex digits; dec: 8 decimal digits, two a byte."),
             {QStringLiteral("hex"), QStringLiteral("dec")}},
            {QStringLiteral("count"),
             {},
             ValueKind::Text,
             QStringLiteral("C"),
             QStringLiteral("Stop once C tags were programmed.")},
            {QStringLiteral("log"),
             {},
             ValueKind::File,
             QStringLiteral("FILE"),
             QStringLiteral("The CSV log, read to go on where a run stopped; a record a tag.")},
            {QStringLiteral("again"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("Program tags the log says are programmed already.")},
            {QStringLiteral("from"),
             {},
             ValueKind::Choice,
             QStringLiteral("FORMAT"),
             QStringLiteral("The input's format: %1 (default: by its name).").arg(formats),
             FormatValues()},
            {QStringLiteral("to"),
             {},
             ValueKind::Choice,
             QStringLiteral("FORMAT"),
             QStringLiteral("The output's format: %1 (default: by its name).").arg(formats),
             FormatValues()},
            {QStringLiteral("fill"),
             {},
             ValueKind::Text,
             QStringLiteral("HEX"),
             QStringLiteral("Unknown card blocks are written as this byte, for formats that cannot mark them.")},
            {QStringLiteral("trailers"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("Write the sector trailers too, which set the keys.")},
            {QStringLiteral("uri"),
             {},
             ValueKind::Text,
             QStringLiteral("URL"),
             QStringLiteral("An NDEF URI record; record options make records in the order given.")},
            {QStringLiteral("text"),
             {},
             ValueKind::Text,
             QStringLiteral("TEXT"),
             QStringLiteral("An NDEF Text record.")},
            {QStringLiteral("lang"),
             {},
             ValueKind::Text,
             QStringLiteral("xx"),
             QStringLiteral("The language of the --text or --smart-poster title before it (default en).")},
            {QStringLiteral("mime"),
             {},
             ValueKind::Text,
             QStringLiteral("TYPE:FILE"),
             QStringLiteral("An NDEF MIME record: its media type, a colon, the file of its payload.")},
            {QStringLiteral("smart-poster"),
             {},
             ValueKind::Text,
             QStringLiteral("URL"),
             QStringLiteral("An NDEF smart poster of the URL, with the --title after it.")},
            {QStringLiteral("title"),
             {},
             ValueKind::Text,
             QStringLiteral("TEXT"),
             QStringLiteral("The title of the --smart-poster before it.")},
            {QStringLiteral("message"),
             {},
             ValueKind::File,
             QStringLiteral("FILE"),
             QStringLiteral("The raw bytes of a whole NDEF message, instead of record options.")},
            {QStringLiteral("zero-key-a-is-real"),
             {},
             ValueKind::None,
             {},
             QStringLiteral("A card dump's key A of all zeros is the real key, not one left unknown.")},
        };
    }();
    return options;
}

// The name comes without dashes, as in a command's options. Those are written in the table below,
// so an unknown one means that the two tables disagree, and it throws instead of returning null as
// Find does. RunReported catches CliError alone, so this would not pass for an ordinary command
// failure.
const OptionDeclaration &CommandOption(const QString &name) {
    for (const OptionDeclaration &option : CommandOptions())
        if (option.name == name)
            return option;
    throw std::out_of_range("no command option named --" + name.toStdString());
}

// A new command needs only an entry here to be found: Find, FindIn, Subcommands and FirstWords all
// read this list. A second word in the name, after one space, makes it a subcommand of the first.
// FindIn joins two words at most, so it would not find a name of three.
const QList<CommandDeclaration> &All() {
    // Fields left out keep the defaults of CommandDeclaration, and C++ wants the named ones in the
    // order the struct declares them. OnBoard adapts functions that take a session and a call.
    // Watch and Program take the whole context instead, because several ports may be given and
    // board() serves only the first. The commands with needsPort false never ask for the board, so
    // no connection is made for them. batch alone has no run: RunReported takes a missing run to
    // mean a batch, so another entry without one would be run as a batch.
    static const QList<CommandDeclaration> commands{
        {.name = QStringLiteral("ports"),
         .usage = QStringLiteral("ports"),
         .summary = QStringLiteral("list the serial ports"),
         .example = QStringLiteral("ports"),
         .needsPort = false,
         .run = [](const CommandContext &) { return ListPorts(); }},
        {.name = QStringLiteral("connect"),
         .usage = QStringLiteral("connect"),
         .summary = QStringLiteral("the handshake alone"),
         .example = QStringLiteral("connect"),
         .run = &Connect},
        {.name = QStringLiteral("serial"),
         .usage = QStringLiteral("serial"),
         .summary = QStringLiteral("the tag's identifier (A4)"),
         .example = QStringLiteral("serial"),
         .run = &OnBoard<&TagCommands::Serial>},
        {.name = QStringLiteral("card-serial"),
         .usage = QStringLiteral("card-serial"),
         .summary = QStringLiteral("the card's serial number (A1)"),
         .example = QStringLiteral("card-serial"),
         .run = &OnBoard<&CardCommands::Serial>},
        {.name = QStringLiteral("info"),
         .usage = QStringLiteral("info [--uid HEX]"),
         .summary = QStringLiteral("tag information (A7)"),
         .example = QStringLiteral("info --uid E004010012345678"),
         .options = {QStringLiteral("uid")},
         .run = &OnBoard<&TagCommands::Info>},
        {.name = QStringLiteral("read"),
         .usage = QStringLiteral("read [--uid HEX] FIRST [COUNT]"),
         .summary = QStringLiteral("COUNT blocks from FIRST (default 1)"),
         .example = QStringLiteral("read 0 8"),
         .options = {QStringLiteral("uid")},
         .minArguments = 1,
         .maxArguments = 2,
         .run = &OnBoard<&TagCommands::Read>},
        {.name = QStringLiteral("write"),
         .usage = QStringLiteral("write [--uid HEX] [--verify] BLOCK DATA"),
         .summary = QStringLiteral("one block, 8 hex digits"),
         .example = QStringLiteral("write --verify 5 DEADBEEF"),
         .options = {QStringLiteral("uid"), QStringLiteral("verify")},
         .minArguments = 2,
         .maxArguments = 2,
         .run = &OnBoard<&TagCommands::Write>},
        {.name = QStringLiteral("dump"),
         .usage = QStringLiteral("dump [--uid HEX] [-o FILE] [--force]"),
         .summary = QStringLiteral("the whole tag to JSON, or by FILE's name to .nfc (Flipper) or .bin (raw)"),
         .example = QStringLiteral("dump -o tag.json"),
         .options = {QStringLiteral("uid"), QStringLiteral("output"), QStringLiteral("force")},
         .run = &OnBoard<&TagCommands::Dump>},
        {.name = QStringLiteral("restore"),
         .usage = QStringLiteral("restore [--uid HEX] [--force] FILE"),
         .summary = QStringLiteral("write a dump (any format convert reads) back, verifying each block"),
         .example = QStringLiteral("restore tag.json"),
         .options = {QStringLiteral("uid"), QStringLiteral("force")},
         .minArguments = 1,
         .maxArguments = 1,
         .arguments = ArgumentKind::Files,
         .run = &OnBoard<&TagCommands::Restore>},
        {.name = QStringLiteral("card-read"),
         .usage = QStringLiteral("card-read [--key HEX] [--key-type a|b] SECTOR BLOCK"),
         .summary = QStringLiteral("one 16-byte card block (A2)"),
         .example = QStringLiteral("card-read --key FFFFFFFFFFFF 1 2"),
         .options = {QStringLiteral("key"), QStringLiteral("key-type")},
         .minArguments = 2,
         .maxArguments = 2,
         .run = &OnBoard<&CardCommands::Read>},
        {.name = QStringLiteral("card-write"),
         .usage = QStringLiteral("card-write [--key HEX] [--key-type a|b] [--force] SECTOR BLOCK DATA"),
         .summary = QStringLiteral("one card block, 32 hex digits (A3); block 0 and trailers need --force"),
         .example = QStringLiteral("card-write --key FFFFFFFFFFFF 1 2 00112233445566778899AABBCCDDEEFF"),
         .options = {QStringLiteral("key"), QStringLiteral("key-type"), QStringLiteral("force")},
         .minArguments = 3,
         .maxArguments = 3,
         .run = &OnBoard<&CardCommands::Write>},
        {.name = QStringLiteral("card-dump"),
         .usage = QStringLiteral("card-dump [--key HEX] [--key-type a|b] [-o FILE] [--force] [--fill HEX]"),
         .summary = QStringLiteral("all 64 card blocks to JSON, or by FILE's name to .nfc, .eml, .mfd or .bin; --fill "
                                   "writes unknown blocks as that byte"),
         .example = QStringLiteral("card-dump --key FFFFFFFFFFFF -o card.mfd --fill 00"),
         .options = {QStringLiteral("key"), QStringLiteral("key-type"), QStringLiteral("output"),
                     QStringLiteral("force"), QStringLiteral("fill")},
         .run = &OnBoard<&CardCommands::Dump>},
        {.name = QStringLiteral("card-restore"),
         .usage = QStringLiteral(
             "card-restore [--key HEX] [--key-type a|b] [--trailers] [--zero-key-a-is-real] [--force] FILE"),
         .summary =
             QStringLiteral("write a card dump's blocks back, verifying each; never block 0, the sector "
                            "trailers (the keys) only with --trailers and a known key A, unknown blocks skipped"),
         .example = QStringLiteral("card-restore --key FFFFFFFFFFFF card.mfd"),
         .options = {QStringLiteral("key"), QStringLiteral("key-type"), QStringLiteral("trailers"),
                     QStringLiteral("zero-key-a-is-real"), QStringLiteral("force")},
         .minArguments = 1,
         .maxArguments = 1,
         .arguments = ArgumentKind::Files,
         .run = &OnBoard<&CardRestore>},
        {.name = QStringLiteral("convert"),
         .usage = QStringLiteral(
             "convert [--from FORMAT] [--to FORMAT] [--fill HEX] [--zero-key-a-is-real] [--force] IN OUT"),
         .summary = QStringLiteral("a tag or card dump into another format, by the names' extensions: .json (ours, or "
                                   "the Proxmark3 client's with --to proxmark), .nfc, .eml, .mfd, .bin; needs no port"),
         .example = QStringLiteral("convert tag.json tag.nfc"),
         .options = {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("fill"),
                     QStringLiteral("zero-key-a-is-real"), QStringLiteral("force")},
         .minArguments = 2,
         .maxArguments = 2,
         .arguments = ArgumentKind::Files,
         .needsPort = false,
         .run = [](const CommandContext &context) { return Convert(context.call); }},
        {.name = QStringLiteral("ndef read"),
         .usage = QStringLiteral("ndef read [--uid HEX] [--card]"),
         .summary = QStringLiteral("the tag's NDEF message (--card: the card's NDEF sectors), each record decoded"),
         .example = QStringLiteral("ndef read"),
         .options = {QStringLiteral("uid"), QStringLiteral("card")},
         .run = &OnBoard<&NdefCommands::Read>},
        {.name = QStringLiteral("ndef write"),
         .usage = QStringLiteral("ndef write [--uid HEX] [--uri URL] [--text TEXT [--lang xx]] [--mime TYPE:FILE] "
                                 "[--smart-poster URL --title TEXT] [--message FILE]"),
         .summary = QStringLiteral("an NDEF message to a formatted tag, a record an option in order; only the blocks "
                                   "that change, each verified"),
         .example = QStringLiteral("ndef write --uri https://www.example.com --text Hello"),
         .options = {QStringLiteral("uid"), QStringLiteral("uri"), QStringLiteral("text"), QStringLiteral("lang"),
                     QStringLiteral("mime"), QStringLiteral("smart-poster"), QStringLiteral("title"),
                     QStringLiteral("message")},
         .run = &OnBoard<&NdefCommands::Write>},
        {.name = QStringLiteral("ndef format"),
         .usage = QStringLiteral("ndef format [--uid HEX] [--force]"),
         .summary = QStringLiteral("a capability container for the tag's memory and an empty NDEF message; a block 0 "
                                   "that is not blank only with --force"),
         .example = QStringLiteral("ndef format"),
         .options = {QStringLiteral("uid"), QStringLiteral("force")},
         .run = &OnBoard<&NdefCommands::Format>},
        {.name = QStringLiteral("ndef show"),
         .usage = QStringLiteral("ndef show [--from FORMAT] FILE"),
         .summary = QStringLiteral("the NDEF message in a tag or card dump of any format convert reads; needs no port"),
         .example = QStringLiteral("ndef show tag.nfc"),
         .options = {QStringLiteral("from")},
         .minArguments = 1,
         .maxArguments = 1,
         .arguments = ArgumentKind::Files,
         .needsPort = false,
         .run = [](const CommandContext &context) { return NdefCommands::Show(context.call); }},
        {.name = QStringLiteral("ndef encode"),
         .usage = QStringLiteral("ndef encode [--uri URL] [--text TEXT [--lang xx]] [--mime TYPE:FILE] "
                                 "[--smart-poster URL --title TEXT] -o FILE [--force]"),
         .summary = QStringLiteral("the raw bytes of an NDEF message to FILE (- prints them in hex); needs no port"),
         .example = QStringLiteral("ndef encode --smart-poster https://www.example.com --title Example -o poster.ndef"),
         .options = {QStringLiteral("uri"), QStringLiteral("text"), QStringLiteral("lang"), QStringLiteral("mime"),
                     QStringLiteral("smart-poster"), QStringLiteral("title"), QStringLiteral("output"),
                     QStringLiteral("force")},
         .needsPort = false,
         .run = [](const CommandContext &context) { return NdefCommands::Encode(context.call); }},
        {.name = QStringLiteral("watch"),
         .usage = QStringLiteral("watch [--interval MS] [--card]"),
         .summary = QStringLiteral("a line as a tag (card) arrives or leaves, until Ctrl+C"),
         .example = QStringLiteral("watch --interval 100"),
         .options = {QStringLiteral("interval"), QStringLiteral("card")},
         .severalReaders = true,
         .run = &StationCommands::Watch},
        {.name = QStringLiteral("program"),
         .usage = QStringLiteral("program TEMPLATE [--serial-block N --serial-start S [--serial-step K] "
                                 "[--serial-format hex|dec]] [--count C] [--log FILE] [--again] [--interval MS] "
                                 "[--key HEX [--key-type a|b]]"),
         .summary = QStringLiteral("write TEMPLATE to each tag (or, for a card dump, each card) put on the reader, "
                                   "verified, until C or Ctrl+C; with --port given again, on each reader at once"),
         .example = QStringLiteral("program template.json --serial-block 2 --serial-start 1000 --log station.csv"),
         .options = {QStringLiteral("serial-block"), QStringLiteral("serial-start"), QStringLiteral("serial-step"),
                     QStringLiteral("serial-format"), QStringLiteral("count"), QStringLiteral("log"),
                     QStringLiteral("again"), QStringLiteral("interval"), QStringLiteral("key"),
                     QStringLiteral("key-type")},
         .minArguments = 1,
         .maxArguments = 1,
         .arguments = ArgumentKind::Files,
         .severalReaders = true,
         .run = &StationCommands::Program},
        {.name = QStringLiteral("batch"),
         .usage = QStringLiteral("batch [--keep-going] [FILE]"),
         .summary = QStringLiteral("commands from FILE or standard input"),
         .example = QStringLiteral("batch --keep-going station.txt"),
         .options = {QStringLiteral("keep-going")},
         .maxArguments = 1,
         .arguments = ArgumentKind::Files},
    };
    return commands;
}

// Matches the whole name, with upper and lower case distinct: "ndef read" is found, "ndef" alone
// is not, as no entry bears it. CliApplication uses the result without a null check, so the name
// in a CommandCall has to come from this table.
const CommandDeclaration *Find(const QString &name) {
    // Taken by reference, because the address returned has to be that of the list's own element; a
    // copy would be gone when the caller used it.
    for (const CommandDeclaration &command : All())
        if (command.name == name)
            return &command;
    return nullptr;
}

// Finds the command that the leading words name; later words are left to the caller. "ndef read
// --card" finds "ndef read", and "read 0 8" finds "read", which heads no subcommands. Null means
// that there is no such command, or no words at all.
const CommandDeclaration *FindIn(const QStringList &words) {
    // The size is tested first, so both words exist. Once the first word heads a group, the second
    // has to be the subcommand: "ndef --card read" looks up "ndef --card" and finds nothing.
    if (words.size() > 1 && !Subcommands(words[0]).isEmpty())
        return Find(words[0] + u' ' + words[1]);
    return words.isEmpty() ? nullptr : Find(words[0]);
}

// Gives the second words of a group's commands in table order: "ndef" gives read, write, format,
// show and encode. The list is empty for a one-word command and for an unknown word, and FindIn
// relies on that to tell a group from a command.
QStringList Subcommands(const QString &group) {
    QStringList names;
    // The test on Words keeps one-word commands out. The first section of "read" is the whole
    // name, so without the test it would match itself as a group and add an empty second word;
    // FindIn would then take "read 0 8" for a command named "read 0".
    for (const CommandDeclaration &command : All())
        if (command.Words() == 2 && command.name.section(u' ', 0, 0) == group)
            names << command.name.section(u' ', 1);
    return names;
}

QStringList FirstWords() {
    QStringList words;
    // section returns the whole name when it holds no space, so names of one and two words go the
    // same way. The test against words drops repeats and keeps the place of the first, which puts
    // a single ndef between convert and watch.
    for (const CommandDeclaration &command : All())
        if (const QString first = command.name.section(u' ', 0, 0); !words.contains(first))
            words << first;
    return words;
}
} // namespace CliCommands
