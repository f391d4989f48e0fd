#pragma once

#include "cli/output/CommandResult.h"

// convert IN OUT: a dump file into another format, without the board.
CommandResult Convert(const CommandCall &call);
