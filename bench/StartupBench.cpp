/*
 * Launches each program through one OffscreenLauncher and judges its start-up finished when the
 * run time of its threads stops changing. LaunchOnce starts a process, lets WaitUntilQuiet find
 * its last activity, reads its peak memory and stops it before the next launch. MeasureStartup
 * discards one launch of each program, then interleaves the counted ones and reduces them to
 * medians.
 */
#include "StartupBench.h"

#include "OffscreenLauncher.h"
#include "ProcessProbe.h"
#include "Statistics.h"

#include <QStandardPaths>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int Launches = 5;
constexpr std::chrono::milliseconds Quiet{200};
// Activity is noticed only at a poll, so this interval limits how finely the start-up time is
// resolved.
constexpr std::chrono::milliseconds PollInterval{2};
constexpr std::chrono::seconds StartupLimit{30};

// The moment the process was last active (a thread ran or ended) before it stayed quiet for the Quiet time.
Clock::time_point WaitUntilQuiet(QProcess &process, Clock::time_point launched) {
    // No run time is negative, so the first poll always counts as activity.
    double runSeconds = -1;
    Clock::time_point lastActive = launched;
    // If the run time last changes 340 ms after launch, the loop ends at about 540 ms, yet the 340
    // ms moment is returned, so the quiet time is not part of the figure.
    while (Clock::now() - lastActive < Quiet) {
        // A zero timeout does not block; it lets QProcess notice an exit without an event loop,
        // before the process is probed by its id.
        if (process.waitForFinished(0))
            throw std::runtime_error(process.program().toStdString() + " ended during start-up");
        if (Clock::now() - launched > StartupLimit)
            throw std::runtime_error(process.program().toStdString() + " never went quiet after its start");
        const double now = ProcessProbe::LiveThreadsRunSeconds(process.processId());
        // Compared for any difference, not just growth, because the sum over live threads drops
        // when a thread ends.
        if (now != runSeconds) {
            runSeconds = now;
            lastActive = Clock::now();
        }
        std::this_thread::sleep_for(PollInterval);
    }
    return lastActive;
}

StartupFigures LaunchOnce(const OffscreenLauncher &launcher, const QString &program) {
    QProcess process;
    // Taken before the start, so creating the process is part of the measured time.
    const Clock::time_point launched = Clock::now();
    launcher.Start(process, program, {});
    const Clock::time_point shown = WaitUntilQuiet(process, launched);
    // The peak has to be read while the process is still alive, hence before Stop.
    const StartupFigures figures{std::chrono::duration<double>(shown - launched).count(),
                                 ProcessProbe::PeakResidentMB(process.processId())};
    OffscreenLauncher::Stop(process);
    return figures;
}

// Time and memory are reduced separately, so the pair may match no single launch: 0.3 s with 60
// MB, 0.4 s with 50 MB and 0.5 s with 55 MB give 0.4 s and 55 MB.
StartupFigures Medians(const std::vector<StartupFigures> &launches) {
    std::vector<double> seconds;
    std::vector<double> peaks;
    for (const StartupFigures &launch : launches) {
        seconds.push_back(launch.seconds);
        peaks.push_back(launch.peakResidentMB);
    }
    return {Median(seconds), Median(peaks)};
}

QString CutecomProgram() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cutecom"));
    if (program.isEmpty())
        throw std::runtime_error("cutecom is not installed (scripts/bench installs it from Debian)");
    return program;
}
} // namespace

StartupComparison MeasureStartup() {
    const QString tool = QStringLiteral(QUORVAN_HOST_EXECUTABLE);
    const QString floor = QStringLiteral(QUORVAN_BENCH_FLOOR_EXECUTABLE);
    // Looked up before anything is launched, so a missing cutecom ends the measurement at once.
    const QString cutecom = CutecomProgram();
    const OffscreenLauncher launcher;

    // A first start of each fills the caches and writes cutecom's settings file; it does not count.
    for (const QString &program : {tool, floor, cutecom})
        LaunchOnce(launcher, program);

    std::vector<StartupFigures> toolLaunches;
    std::vector<StartupFigures> floorLaunches;
    std::vector<StartupFigures> cutecomLaunches;
    // Taking the programs in turn spreads a change in machine load over all three instead of
    // letting it fall on one.
    for (int launch = 0; launch < Launches; ++launch) {
        toolLaunches.push_back(LaunchOnce(launcher, tool));
        floorLaunches.push_back(LaunchOnce(launcher, floor));
        cutecomLaunches.push_back(LaunchOnce(launcher, cutecom));
    }
    return {Launches, Medians(toolLaunches), Medians(floorLaunches), Medians(cutecomLaunches)};
}
