#pragma once

#include "cli/output/CommandResult.h"

// The ISO15693 tag commands: serial, info, read, write, dump and restore.
namespace TagCommands {
// How many blocks read takes without COUNT.
inline constexpr int DefaultReadCount = 1;

CommandResult Serial(Session &session, const CommandCall &call);
CommandResult Info(Session &session, const CommandCall &call);
CommandResult Read(Session &session, const CommandCall &call);
CommandResult Write(Session &session, const CommandCall &call);
CommandResult Dump(Session &session, const CommandCall &call);
CommandResult Restore(Session &session, const CommandCall &call);
} // namespace TagCommands
