#pragma once

#include "cli/ExitCodes.h"

// Ctrl+C and a request to terminate (SIGINT and SIGTERM; on Windows the console's Ctrl+C and Ctrl+Break) ask the
// program to stop at the next safe point instead of at once, so that it can say what it did: a restore stops between
// blocks, never between a write and its verify.
namespace Interruption {
void Install();

// Throws CliError when a stop was asked for, unless a Deferral is alive: exit code 130 for Ctrl+C, 143 for a
// request to terminate.
void StopIfRequested();
// Whether StopIfRequested() would throw now.
bool StopPending();

// Whether the exit code is one of a stop asked for.
bool IsStop(ExitCode code);

// While one lives, StopIfRequested() lets the work go on: for steps that must not be parted.
class Deferral {
public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral &) = delete;
    Deferral &operator=(const Deferral &) = delete;
};
} // namespace Interruption
