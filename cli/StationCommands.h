#pragma once

#include "cli/CommandResult.h"

// The programming station's commands, which run until they are told to stop: watch prints tags (or cards) as
// they arrive in the field and leave it; program writes a template to each tag that arrives.
namespace StationCommands {
CommandResult Watch(Session &session, const CommandCall &call, const Events &events);
CommandResult Program(Session &session, const CommandCall &call, const Events &events);
} // namespace StationCommands
