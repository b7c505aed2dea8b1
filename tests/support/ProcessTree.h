#pragma once

#include <sys/types.h>

#include <vector>

namespace testing_support {

// What /proc tells about a process and the processes it started, for
// benchmarks that measure a program from outside.

// The processes `pid` started, and theirs, at any depth (children of any
// of its threads).
std::vector<pid_t> Descendants(pid_t pid);
// User and system CPU time of one process, in seconds; 0 once it is gone.
double CpuSeconds(pid_t pid);
// The proportional set size of one process, in MiB; 0 once it is gone.
double PssMiB(pid_t pid);
// The same for the process and its descendants.
double TreePssMiB(pid_t pid);

}  // namespace testing_support
