#include "cli/ReaderThreads.h"

#include "cli/BoardConnection.h"
#include "link/TraceWriter.h"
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

void RunOneReader(const PortAddress &port, const GlobalOptions &options, ReaderGroup &group, Endings &endings) {
    try {
        std::optional<TraceWriter> trace;
        if (options.trace)
            trace.emplace(port.text); // the readers' traces share standard error
        BoardConnection connection(port, options, trace ? &*trace : nullptr);
        try {
            group.RunReader(port.text, connection.Board());
        } catch (const CliError &error) {
            if (!Interruption::IsStop(error.code))
                throw;
            const std::lock_guard lock(endings.mutex);
            endings.stop = endings.stop.value_or(error.code);
        }
        connection.Finish(); // stopped or done, a reply still on its way must not reach the next program
    } catch (const CliError &error) {
        group.ReaderFailed(port.text, error);
    } catch (...) {
        {
            const std::lock_guard lock(endings.mutex);
            if (!endings.untold)
                endings.untold = std::current_exception();
        }
        group.Abandon();
    }
}
} // namespace

std::optional<ExitCode> RunReaders(const GlobalOptions &options, ReaderGroup &group) {
    Endings endings;
    std::vector<std::unique_ptr<QThread>> threads;
    for (const PortAddress &port : options.ports) {
        threads.emplace_back(QThread::create([&, port] { RunOneReader(port, options, group, endings); }));
        threads.back()->start();
    }
    for (const std::unique_ptr<QThread> &thread : threads)
        thread->wait();
    if (endings.untold)
        std::rethrow_exception(endings.untold);
    return endings.stop;
}
