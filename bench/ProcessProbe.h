#pragma once

#include <QtGlobal>

// Figures of a running process, read from /proc.
namespace ProcessProbe {
// Processor time (user and system) used so far by the whole process, ended threads included, in seconds,
// to the clock tick (utime and stime of /proc/PID/stat).
double ProcessorSeconds(qint64 pid);
// Run time of the process's live threads, in seconds, to the nanosecond (their schedstat). It changes
// whenever any thread runs, and also drops when a thread ends: a sign of activity, not a total.
double LiveThreadsRunSeconds(qint64 pid);
// Peak resident memory (VmHWM), in MB (10^6 bytes).
double PeakResidentMB(qint64 pid);
} // namespace ProcessProbe
