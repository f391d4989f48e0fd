/*
 * Gives each port a thread of its own and sorts what ends it. A stop is noted in the shared
 * endings, another CliError goes to the group, and anything else makes the group abandon the run.
 * The endings are written under their mutex and read without it once every thread has been waited
 * for.
 */
#include "operations/ReaderThreads.h"

#include "operations/Interruption.h"

#include <QThread>

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// How the readers ended, written from their threads.
struct Endings {
    std::mutex mutex;
    std::optional<ExitCode> stop;
    std::exception_ptr untold; // the first failure no reader could report
};

void RunOneReader(const QString &port, const OpenReader &open, ReaderGroup &group, Endings &endings) {
    try {
        open(port, [&](Session &board) {
            try {
                group.RunReader(port, board);
            } catch (const CliError &error) {
                // Caught inside `work`, a stop lets `open` return in its usual way and is not told
                // as the reader's failure.
                if (!Interruption::IsStop(error.code))
                    throw;
                const std::lock_guard lock(endings.mutex);
                endings.stop = endings.stop.value_or(error.code);
            }
        });
    } catch (const CliError &error) {
        group.ReaderFailed(port, error);
    } catch (...) {
        {
            const std::lock_guard lock(endings.mutex);
            // Kept for the calling thread to rethrow, since an exception leaving a thread's
            // function would end the program.
            if (!endings.untold)
                endings.untold = std::current_exception();
        }
        group.Abandon();
    }
}
} // namespace

std::optional<ExitCode> RunReaders(const QStringList &ports, const OpenReader &open, ReaderGroup &group) {
    Endings endings;
    std::vector<std::unique_ptr<QThread>> threads;
    for (const QString &port : ports) {
        threads.emplace_back(QThread::create([&, port] { RunOneReader(port, open, group, endings); }));
        threads.back()->start();
    }
    for (const std::unique_ptr<QThread> &thread : threads)
        thread->wait();
    if (endings.untold)
        std::rethrow_exception(endings.untold);
    return endings.stop;
}
