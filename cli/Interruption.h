#pragma once

#include "cli/ExitCodes.h"

#include <optional>

// Ctrl+C and a request to terminate (SIGINT and SIGTERM; on Windows the console's Ctrl+C, Ctrl+Break and
// close events) ask the program to stop at the next safe point instead of at once, so that it can say what
// it did: a restore stops between blocks, never between a write and its verify.
namespace Interruption {
void Install();

// The exit code of the stop asked for: 130 for Ctrl+C, 143 for a request to terminate; nothing while none
// was asked for.
std::optional<ExitCode> Requested();

// Throws CliError with that exit code when a stop was asked for, unless a Deferral is alive.
void StopIfRequested();

// While one lives, StopIfRequested() lets the work go on: for steps that must not be parted.
class Deferral {
public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral &) = delete;
    Deferral &operator=(const Deferral &) = delete;
};
} // namespace Interruption
