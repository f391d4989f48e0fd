#pragma once

#include "cli/output/CommandResult.h"
#include "dumps/AnyDump.h"
#include "dumps/DumpFormats.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

// Where a dump goes: "-" is standard output, anything else a path. Without `force` a dump goes only to a name
// that does not exist yet, not even as a dangling link. With it, a regular file or a link to one (or to nothing)
// is replaced whole, the link itself and never what it points to; a character device or FIFO is written into
// as a stream and stays what it was. A folder, block device, socket or link to anything but a file is refused.

bool IsStandardOutput(const QString &path);

// Throws CliError (exit 2) when the dump may not go to the path (nor to a name of the station's log): checked before a
// dump starts reading the board.
void CheckDumpTarget(const QString &path, bool force);

// Checks the path again, then writes the dump there. A file is written to a temporary file in the same folder,
// put on the disk and then renamed over the name, so a failure leaves the old file as it was and no temporary
// file. Throws CliError (exit 2) as CheckDumpTarget does, or CliError (exit 6) naming the file and the reason
// when writing fails.
void WriteDumpFile(const QString &path, const QByteArray &content, bool force);

// A dump to standard output travels in the command's result, so that it is printed as every result is: as a
// line of JSON in text mode, or as the "dump" member of the result object with --json.
void CarryDump(CommandResult &result, const QJsonObject &dump);

// The dump in the file, in the format its name asks for, checked whole. Throws CliError (exit 2) naming the file
// and what is wrong with it.
TagDump LoadTagDump(const QString &path);
CardDump LoadCardDump(const QString &path);

// The dump in a file whose content says whether it holds a tag or a card, in the format given or else the one its
// name asks for. Throws CliError (exit 2) naming the file and what is wrong with it.
AnyDump LoadDump(const QString &path, std::optional<DumpFormat> format);

// The dump in the format given or else the one the path's name asks for. Throws CliError (exit 2) naming what the
// format cannot hold.
QByteArray EncodeForFile(const QString &path, const AnyDump &dump, std::optional<DumpFormat> format = {});

// The byte of --fill, which unknown card blocks are written as; nothing without the option.
std::optional<std::uint8_t> FillOption(const CommandCall &call);
// The format that --from or --to names, or nothing when it is not given.
std::optional<DumpFormat> FormatOption(const CommandCall &call, const QString &option);

// A key A of all zeros in the card dump read counts as unknown, unless --zero-key-a-is-real says it is meant.
void JudgeZeroKeysA(const CommandCall &call, CardDump &dump);
