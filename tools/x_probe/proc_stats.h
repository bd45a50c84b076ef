#pragma once
// Figures the kernel keeps for a process and its descendants, read from /proc.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace procstats {

struct Cost {
    std::uint64_t cpuNs = 0;         // time on a CPU, all threads
    std::uint64_t voluntary = 0;     // context switches by going to sleep: wakeups
    std::uint64_t involuntary = 0;   // context switches by preemption
};

// The process and every process below it, found by parent links.
std::vector<pid_t> processTree(pid_t root);

// Per process of the tree, its cost so far.
std::map<pid_t, Cost> snapshot(const std::vector<pid_t>& pids);

// What the processes cost between two snapshots. A process that appeared in between counts
// whole; one that ended in between is lost (its figures go with it).
Cost delta(const std::map<pid_t, Cost>& before, const std::map<pid_t, Cost>& after);

// Peak resident set size (VmHWM) summed over the processes, in KiB.
std::uint64_t peakRssKib(const std::vector<pid_t>& pids);
// The same over those of the processes whose name (/proc/PID/comm) is name.
std::uint64_t peakRssKibNamed(const std::vector<pid_t>& pids, const std::string& name);

}  // namespace procstats
