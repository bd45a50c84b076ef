/*
 * Reads per-process figures that Linux keeps under /proc. processTree follows the parent links in
 * every /proc/PID/stat to collect a process and its descendants. snapshot sums CPU time and
 * context switches over the threads of each listed pid. delta subtracts two snapshots pid by pid,
 * and peakRssKib adds up VmHWM. A caller takes a tree, snapshots it, waits, snapshots again and
 * passes both maps to delta. A tree lists pids at one instant, so later children are missed until
 * it is taken again.
 */
#include "proc_stats.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace procstats {
namespace {

// A file that cannot be opened, such as one whose process has ended, yields an empty string rather
// than an error. Reading through rdbuf to end-of-file suits /proc files, which report a size of
// zero.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps only names that start with a digit, which are the pid or thread-id directories, and skips
// entries such as ".", ".." and "self". A directory that cannot be opened gives an empty list.
std::vector<std::string> numericEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9') names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The parent from /proc/P/stat; the command name may hold blanks and parentheses.
pid_t parentOf(const std::string& pid) {
    const std::string stat = readFile("/proc/" + pid + "/stat");
    // The last ')' is used because the name in parentheses may itself contain ')'. For "1234 (a)
    // b) S 1 ...", substr(close + 2) is "S 1 ...", which gives state 'S' and ppid 1.
    const auto close = stat.rfind(')');
    // With an unreadable stat, the pid is filed under parent -1, so it never joins a tree.
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long ppid = -1;
    rest >> state >> ppid;
    return static_cast<pid_t>(ppid);
}

std::uint64_t statusField(const std::string& status, const std::string& key) {
    // Callers prepend "\n" so that the first line can match too. Searching for "\nkey:" keeps
    // "voluntary_ctxt_switches" from matching inside "nonvoluntary_ctxt_switches". The offset
    // skips the newline and colon, and strtoull skips the blanks, so "VmHWM:  5120 kB" gives 5120.
    // A missing key gives 0.
    const auto at = status.find("\n" + key + ":");
    if (at == std::string::npos) return 0;
    return std::strtoull(status.c_str() + at + key.size() + 2, nullptr, 10);
}

std::uint64_t since(std::uint64_t then, std::uint64_t now) { return now > then ? now - then : 0; }

}  // namespace

std::vector<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const std::string& name : numericEntries("/proc"))
        children.emplace(parentOf(name), static_cast<pid_t>(std::atol(name.c_str())));
    // Breadth-first, with the vector growing while it is walked; an index is used because
    // push_back may invalidate iterators. Each pid has one parent in the map, so it is added at
    // most once. The root is listed even if it no longer exists.
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

std::map<pid_t, Cost> snapshot(const std::vector<pid_t>& pids) {
    std::map<pid_t, Cost> costs;
    for (pid_t pid : pids) {
        const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
        const auto tasks = numericEntries(taskDir);
        // A process whose task directory is gone or empty gets no entry, so delta treats it as
        // absent.
        if (tasks.empty()) continue;
        Cost& c = costs[pid];
        for (const std::string& task : tasks) {
            // schedstat: nanoseconds on a CPU, nanoseconds waiting, timeslices.
            c.cpuNs += std::strtoull(readFile(taskDir + "/" + task + "/schedstat").c_str(), nullptr, 10);
            const std::string status = "\n" + readFile(taskDir + "/" + task + "/status");
            c.voluntary += statusField(status, "voluntary_ctxt_switches");
            c.involuntary += statusField(status, "nonvoluntary_ctxt_switches");
        }
    }
    return costs;
}

Cost delta(const std::map<pid_t, Cost>& before, const std::map<pid_t, Cost>& after) {
    Cost sum;
    // Only pids in the later snapshot count. One missing from the earlier snapshot is compared
    // against a zero Cost, so its whole figure counts.
    for (const auto& [pid, now] : after) {
        Cost then;
        if (auto it = before.find(pid); it != before.end()) then = it->second;
        // A thread that ended takes its figures with it; never let that go below zero.
        sum.cpuNs += since(then.cpuNs, now.cpuNs);
        sum.voluntary += since(then.voluntary, now.voluntary);
        sum.involuntary += since(then.involuntary, now.involuntary);
    }
    return sum;
}

std::uint64_t peakRssKib(const std::vector<pid_t>& pids) {
    std::uint64_t sum = 0;
    // A process with no VmHWM line, or one that has vanished, adds 0.
    for (pid_t pid : pids) sum += statusField("\n" + readFile("/proc/" + std::to_string(pid) + "/status"), "VmHWM");
    return sum;
}

std::uint64_t peakRssKibNamed(const std::vector<pid_t>& pids, const std::string& name) {
    std::vector<pid_t> named;
    for (pid_t pid : pids)
        if (readFile("/proc/" + std::to_string(pid) + "/comm") == name + "\n") named.push_back(pid);
    return peakRssKib(named);
}

}  // namespace procstats
