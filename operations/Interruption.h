#pragma once

#include "operations/ExitCodes.h"

// Ctrl+C and a request to terminate (SIGINT and SIGTERM; on Windows the console's Ctrl+C and Ctrl+Break) stop the
// program so that it can still say what it did: every wait for the board or the line ends at once, and otherwise the
// stop comes at the next safe point, before a request. A request whose reply was being waited for when the stop came
// may have taken effect.
namespace Interruption {
void Install();

// Whether a stop was asked for: every wait ends on it, a Deferral or not.
bool Requested();
// For a wait: throws CliError when a stop was asked for, exit code 130 for Ctrl+C, 143 for a request to terminate.
void EndWaitIfRequested();
// For a safe point: the same, unless a Deferral is alive.
void StopIfRequested();

// Whether the exit code is one of a stop asked for.
bool IsStop(ExitCode code);

// While one lives, StopIfRequested() lets the work go on: for a request that goes out with the step before it. It
// holds back no wait.
class Deferral {
public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral &) = delete;
    Deferral &operator=(const Deferral &) = delete;
};
} // namespace Interruption
