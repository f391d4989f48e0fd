#pragma once

#include "cli/output/CommandResult.h"

// NDEF messages: read, written and formatted on the tag in the field (or read from the card's NDEF sectors),
// shown from a dump file, encoded into a file.
namespace NdefCommands {
CommandResult Read(Session &session, const CommandCall &call);
CommandResult Write(Session &session, const CommandCall &call);
CommandResult Format(Session &session, const CommandCall &call);
CommandResult Show(const CommandCall &call);
CommandResult Encode(const CommandCall &call);
} // namespace NdefCommands
