#pragma once

#include <chrono>
#include <optional>
#include <poll.h>
#include <span>

// SIGINT and SIGTERM ask the board to stop. Both stay blocked except inside the waits below, which let
// them in atomically, so a stop that arrives between a check and a wait still ends that wait at once.
namespace StopSignal {
void Install();
bool Requested();

// Waits until the file descriptor is ready for the poll events, the timeout passes (none: no timeout) or
// a stop is requested. Returns true when the descriptor is ready.
bool WaitFor(int fd, short events, std::optional<std::chrono::nanoseconds> timeout);
// The same for several descriptors at once: true when one is ready, and each entry's revents say which.
bool WaitForAny(std::span<pollfd> entries, std::optional<std::chrono::nanoseconds> timeout);
// Sleeps for the duration, or less when a stop is requested.
void Pause(std::chrono::milliseconds duration);
// Sleeps until the moment, or less when a stop is requested; returns at once when it has passed.
void PauseUntil(std::chrono::steady_clock::time_point moment);
} // namespace StopSignal
