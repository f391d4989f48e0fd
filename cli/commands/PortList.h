#pragma once

#include "cli/output/CommandResult.h"

// The serial ports the system knows, with what it knows of each.
CommandResult ListPorts();
