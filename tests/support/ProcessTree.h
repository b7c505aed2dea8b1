#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// What /proc tells about a process and the processes it started, for
// benchmarks that measure a program from outside.

// The processes `pid` started, and theirs, at any depth (children of any
// of its threads).
std::vector<pid_t> Descendants(pid_t pid);
// User and system CPU time of one process, in seconds; 0 once it is gone.
double CpuSeconds(pid_t pid);
// CPU time of the threads of one process alive now, in seconds, from the
// scheduler's nanosecond count (finer than CpuSeconds' clock ticks, for
// programs that wake briefly); 0 once it is gone.
double RunSeconds(pid_t pid);
// The same for the process and its descendants.
double TreeRunSeconds(pid_t pid);
// The proportional set size of one process, in MiB; 0 once it is gone.
double PssMiB(pid_t pid);
// The same for the process and its descendants.
double TreePssMiB(pid_t pid);
// The resident set size of one process (every page it maps counted in
// full, as if it ran alone), in MiB; 0 once it is gone.
double RssMiB(pid_t pid);
// The same for the process and its descendants.
double TreeRssMiB(pid_t pid);
// The resident set size of one process by what is mapped, in MiB: a file by
// its path, "[heap]", "[stack]" and the like by their names, anonymous
// memory as "[anonymous]"; empty once it is gone.
std::map<std::string, double> RssByMapping(pid_t pid);

}  // namespace testing_support
