/*
 * Compares the processor time of two idle windows, one connected and one not, over the same
 * stretch of time. Both are started together, given time to settle, and read from outside through
 * their process ids before and after the wait. The processes must still run at the second reading,
 * so they are stopped only after it.
 */
#include "IdleBench.h"

#include "BoardStart.h"
#include "OffscreenLauncher.h"
#include "ProcessProbe.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// Past start-up and past the splash window, which closes itself after 3 s.
constexpr std::chrono::seconds SettleTime{5};
constexpr std::chrono::seconds IdleTime{60};
constexpr int ConnectTimeoutMs = 10000;
constexpr double SecondsPerMinute = 60;

void WaitUntilConnected(QProcess &window) {
    // Output may arrive in pieces, so it waits until a whole line is there; the time limit starts
    // anew with each piece.
    while (!window.canReadLine()) {
        if (!window.waitForReadyRead(ConnectTimeoutMs))
            throw std::runtime_error("The window did not connect to the virtual board");
    }
    if (window.readLine().trimmed() != "connected")
        throw std::runtime_error("The window did not connect to the virtual board");
}

// Scales to a minute whatever IdleTime is: 0.3 s used in 60 s stays 0.3, and in 30 s would become
// 0.6.
double PerMinute(double seconds) {
    return seconds * SecondsPerMinute / std::chrono::duration<double>(IdleTime).count();
}
} // namespace

IdleFigures MeasureIdle() {
    PtyBoard board;
    StartBoard(board);
    const OffscreenLauncher launcher;
    QProcess host;
    QProcess window;
    const Clock::time_point launched = Clock::now();
    launcher.Start(host, QStringLiteral(QUORVAN_HOST_EXECUTABLE), {QStringLiteral("--com1"), board.path()});
    launcher.Start(window, QStringLiteral(QUORVAN_BENCH_WINDOW_EXECUTABLE), {board.path()},
                   OffscreenLauncher::Output::Read);
    WaitUntilConnected(window);
    // Counted from the launch, so time spent connecting is part of it.
    std::this_thread::sleep_until(launched + SettleTime);

    const double hostBefore = ProcessProbe::ProcessorSeconds(host.processId());
    const double windowBefore = ProcessProbe::ProcessorSeconds(window.processId());
    std::this_thread::sleep_for(IdleTime);
    if (host.waitForFinished(0) || window.waitForFinished(0))
        throw std::runtime_error("A window ended while it was idle");
    const IdleFigures figures{PerMinute(ProcessProbe::ProcessorSeconds(host.processId()) - hostBefore),
                              PerMinute(ProcessProbe::ProcessorSeconds(window.processId()) - windowBefore)};
    OffscreenLauncher::Stop(host);
    OffscreenLauncher::Stop(window);
    return figures;
}
