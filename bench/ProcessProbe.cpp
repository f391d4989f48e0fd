#include "ProcessProbe.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {
constexpr double NanosecondsPerSecond = 1e9;
constexpr double BytesPerKiB = 1024;
constexpr double BytesPerMB = 1e6;
// In /proc/PID/stat, utime and stime are fields 14 and 15; the fields after the command name, which is
// in parentheses, start at field 3.
constexpr int UserTimeAfterName = 14 - 3;

std::filesystem::path ProcFolder(qint64 pid) {
    return std::filesystem::path("/proc") / std::to_string(pid);
}

[[noreturn]] void ThrowGone(qint64 pid) {
    throw std::runtime_error("Process " + std::to_string(pid) + " is gone");
}
} // namespace

double ProcessProbe::ProcessorSeconds(qint64 pid) {
    std::ifstream file(ProcFolder(pid) / "stat");
    const std::string stat(std::istreambuf_iterator<char>(file), {});
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        ThrowGone(pid);
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 0; field < UserTimeAfterName; ++field)
        fields >> skipped;
    double userTicks = 0;
    double systemTicks = 0;
    if (!(fields >> userTicks >> systemTicks))
        ThrowGone(pid);
    return (userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ProcessProbe::LiveThreadsRunSeconds(qint64 pid) {
    std::error_code error;
    std::filesystem::directory_iterator task(ProcFolder(pid) / "task", error);
    if (error)
        ThrowGone(pid);
    double nanoseconds = 0;
    for (; task != std::filesystem::directory_iterator(); ++task) {
        std::ifstream schedstat(task->path() / "schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu) // a thread that ended meanwhile has no file left
            nanoseconds += onCpu;
    }
    return nanoseconds / NanosecondsPerSecond;
}

double ProcessProbe::PeakResidentMB(qint64 pid) {
    std::ifstream status(ProcFolder(pid) / "status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib * BytesPerKiB / BytesPerMB;
        }
    }
    ThrowGone(pid);
}
