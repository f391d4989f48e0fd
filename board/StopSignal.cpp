/*
 * Turns SIGINT and SIGTERM into a flag and provides waits that these signals can end. Install must
 * run before the first wait, because it fills the mask that ppoll swaps in. The waits and pauses
 * all come down to WaitForAny.
 */
#include "board/StopSignal.h"

#include <cerrno>
#include <csignal>
#include <system_error>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
sigset_t maskWhileWaiting; // the process mask with SIGINT and SIGTERM let in

void OnStop(int) {
    stopRequested = 1;
}

timespec ToTimespec(std::chrono::nanoseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    // 1.5 seconds become 1 second and 500000000 nanoseconds.
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
}
} // namespace

namespace StopSignal {
void Install() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Blocks both signals and saves the former mask, from which they are then removed in case they
    // were already blocked at the start.
    sigprocmask(SIG_BLOCK, &stops, &maskWhileWaiting);
    sigdelset(&maskWhileWaiting, SIGINT);
    sigdelset(&maskWhileWaiting, SIGTERM);
}

bool Requested() {
    return stopRequested != 0;
}

bool WaitFor(int fd, short events, std::optional<std::chrono::nanoseconds> timeout) {
    pollfd entry{fd, events, 0};
    return WaitForAny(std::span(&entry, 1), timeout);
}

bool WaitForAny(std::span<pollfd> entries, std::optional<std::chrono::nanoseconds> timeout) {
    // A stop handled earlier no longer interrupts ppoll, so the flag is checked first.
    if (Requested())
        return false;
    const timespec limit = ToTimespec(timeout.value_or(std::chrono::nanoseconds::zero()));
    const int ready = ppoll(entries.data(), entries.size(), timeout ? &limit : nullptr, &maskWhileWaiting);
    if (ready < 0 && errno != EINTR)
        throw std::system_error(errno, std::generic_category(), "Waiting for input failed");
    return ready > 0;
}

void Pause(std::chrono::milliseconds duration) {
    PauseUntil(std::chrono::steady_clock::now() + duration);
}

void PauseUntil(std::chrono::steady_clock::time_point moment) {
    constexpr int NoDescriptor = -1; // ppoll skips it and only sleeps
    while (!Requested()) {
        const auto left = moment - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero())
            return;
        // Another signal can end the wait early, so the loop works out the time left again.
        WaitFor(NoDescriptor, 0, left);
    }
}
} // namespace StopSignal
