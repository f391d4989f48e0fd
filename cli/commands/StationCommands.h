#pragma once

#include "cli/output/CommandResult.h"

// The programming station's commands, which run until they are told to stop: watch prints tags (or cards) as
// they arrive in the field and leave it; program writes a template to each tag that arrives.
namespace StationCommands {
// Each runs on every port given, a reader each, at once.
CommandResult Watch(const CommandContext &context);
CommandResult Program(const CommandContext &context);
} // namespace StationCommands
