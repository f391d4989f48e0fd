#pragma once

#include "cli/CommandResult.h"

// The ISO14443 card commands: card-serial, card-read, card-write and card-dump.
namespace CardCommands {
CommandResult Serial(Session &session, const CommandCall &call);
CommandResult Read(Session &session, const CommandCall &call);
CommandResult Write(Session &session, const CommandCall &call);
CommandResult Dump(Session &session, const CommandCall &call);
} // namespace CardCommands
