#include "operations/Interruption.h"

#include <QString>

#include <atomic>
#include <csignal>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// Written by the signal handler (or, on Windows, the console's handler thread), read by the program.
std::atomic<int> stopCode{0};
thread_local int deferrals = 0; // a reader's own: each one defers only its own stop

void RequestStop(ExitCode code) {
    int none = 0;
    stopCode.compare_exchange_strong(none, static_cast<int>(code)); // the first request names the stop
}

#ifdef Q_OS_WIN
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (stopCode.load() != 0)
        return FALSE; // a second one ends the program at once
    switch (event) {
    case CTRL_C_EVENT:
        RequestStop(ExitCode::Interrupted);
        return TRUE;
    case CTRL_BREAK_EVENT:
        RequestStop(ExitCode::Terminated);
        return TRUE;
    default:
        return FALSE; // closing the console ends the program as Windows does
    }
}
#else
void OnSignal(int signal) {
    RequestStop(signal == SIGINT ? ExitCode::Interrupted : ExitCode::Terminated);
}
#endif

// The exit code of the stop asked for; nothing while none was asked for.
std::optional<ExitCode> AskedFor() {
    const int code = stopCode.load();
    return code == 0 ? std::nullopt : std::optional(static_cast<ExitCode>(code));
}
} // namespace

namespace Interruption {
void Install() {
    static_assert(std::atomic<int>::is_always_lock_free, "the signal handler must not take a lock");
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A read or write the signal lands in goes on; a second signal ends the program at once, for a wait
    // that no safe point ends (a named pipe nobody writes to).
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Requested() {
    return AskedFor().has_value();
}

void EndWaitIfRequested() {
    const std::optional<ExitCode> code = AskedFor();
    if (!code)
        return;
    throw CliError(*code, *code == ExitCode::Interrupted ? QStringLiteral("Interrupted (Ctrl+C)")
                                                         : QStringLiteral("Stopped by a request to terminate"));
}

void StopIfRequested() {
    if (deferrals == 0)
        EndWaitIfRequested();
}

bool IsStop(ExitCode code) {
    return code == ExitCode::Interrupted || code == ExitCode::Terminated;
}

Deferral::Deferral() {
    ++deferrals;
}

Deferral::~Deferral() {
    --deferrals;
}
} // namespace Interruption
