// lock-time [--timeout-ms N] [--settle-ms N] [--idle-ms N] [--server-pid P] -- locker args...
// Starts a screen locker and watches it the way a second X client would: the time from its
// exec to the moment the screen is covered and the keyboard can no longer be grabbed (polled
// every millisecond), then, while it is locked, what it costs when nobody touches anything
// (CPU time and context switches, its own and the X server's) and its peak RSS. Ends the
// locker and prints one line of key=value figures. The benchmarks' timing-critical mode.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lock_state.h"
#include "modes.h"
#include "probe.h"
#include "proc_stats.h"

extern char** environ;

namespace {

struct Options {
    long timeoutMs = 10000;
    long settleMs = 1000;
    long idleMs = 10000;
    pid_t serverPid = 0;
    std::vector<char*> command;
};

const char* const usageText = "lock-time [--timeout-ms N] [--settle-ms N] [--idle-ms N] [--server-pid P] -- locker args...";

Options parse(xprobe::Args& args) {
    Options o;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--") {
            ++i;
            break;
        }
        if (i + 1 >= args.size()) throw xprobe::UsageError{usageText};
        const std::string& arg = args[i];
        const long value = xprobe::numberArg(args[++i]);
        if (arg == "--timeout-ms") o.timeoutMs = value;
        else if (arg == "--settle-ms") o.settleMs = value;
        else if (arg == "--idle-ms") o.idleMs = value;
        else if (arg == "--server-pid") o.serverPid = static_cast<pid_t>(value);
        else throw xprobe::UsageError{usageText};
    }
    for (; i < args.size(); ++i) o.command.push_back(args[i].data());
    if (o.command.empty()) throw xprobe::UsageError{usageText};
    o.command.push_back(nullptr);
    return o;
}

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

double msBetween(const timespec& a, const timespec& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6;
}

void addMs(timespec& t, long ms) {
    t.tv_nsec += (ms % 1000) * 1000000L;
    t.tv_sec += ms / 1000 + t.tv_nsec / 1000000000L;
    t.tv_nsec %= 1000000000L;
}

void sleepMs(long ms) {
    timespec until = now();
    addMs(until, ms);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// SIGTERM to every process of the locker, then SIGKILL to whatever is left after two seconds.
void stop(pid_t pid) {
    const auto tree = procstats::processTree(pid);
    for (pid_t p : tree) kill(p, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (exited(pid)) break;
        sleepMs(10);
    }
    for (pid_t p : tree) kill(p, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

namespace xprobe {

int modeLockTime(Display* display, Args& args) {
    const Options options = parse(args);
    if (xprobe::screenLocked(display)) {
        std::fprintf(stderr, "lock-time: the screen is locked before the locker starts\n");
        return 2;
    }

    pid_t pid = 0;
    const timespec start = now();
    if (posix_spawnp(&pid, options.command[0], nullptr, nullptr, options.command.data(), environ) != 0) {
        std::fprintf(stderr, "lock-time: cannot start %s\n", options.command[0]);
        return 2;
    }

    double lockMs = -1;
    timespec tick = start;
    for (;;) {
        if (xprobe::screenLocked(display)) {
            lockMs = msBetween(start, now());
            break;
        }
        if (exited(pid) || msBetween(start, now()) > static_cast<double>(options.timeoutMs)) break;
        addMs(tick, 1);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr) == EINTR) {
        }
    }
    // From here on the probe sends the server nothing, so the server's idle figures are the locker's.
    XCloseDisplay(display);

    if (lockMs < 0) {
        std::printf("lock_ms=NA\n");
        stop(pid);
        return 1;
    }

    sleepMs(options.settleMs);
    const auto tree = procstats::processTree(pid);
    const std::vector<pid_t> server{options.serverPid};
    const auto before = procstats::snapshot(tree);
    const auto serverBefore = procstats::snapshot(server);
    sleepMs(options.idleMs);
    const auto after = procstats::snapshot(procstats::processTree(pid));
    const auto serverAfter = procstats::snapshot(server);
    const procstats::Cost idle = procstats::delta(before, after);
    const procstats::Cost serverIdle = procstats::delta(serverBefore, serverAfter);
    const auto lockedTree = procstats::processTree(pid);
    const std::uint64_t rssKib = procstats::peakRssKib(lockedTree);
    // A lock guard of its own (karvelo98's), measured apart: it stays when the program dies.
    const std::uint64_t guardRssKib = procstats::peakRssKibNamed(lockedTree, "karvelo98-guard");
    const bool stillRunning = !exited(pid);

    std::printf("lock_ms=%.2f rss_kib=%llu cpu_ms=%.3f wakeups=%llu preempted=%llu", lockMs,
                static_cast<unsigned long long>(rssKib), static_cast<double>(idle.cpuNs) / 1e6,
                static_cast<unsigned long long>(idle.voluntary), static_cast<unsigned long long>(idle.involuntary));
    if (options.serverPid > 0)
        std::printf(" x_cpu_ms=%.3f x_wakeups=%llu", static_cast<double>(serverIdle.cpuNs) / 1e6,
                    static_cast<unsigned long long>(serverIdle.voluntary));
    std::printf(" guard_rss_kib=%llu processes=%zu\n", static_cast<unsigned long long>(guardRssKib), tree.size());
    std::fflush(stdout);

    if (stillRunning) stop(pid);
    if (!stillRunning) {
        std::fprintf(stderr, "lock-time: the locker ended while it was measured\n");
        return 1;
    }
    return 0;
}

}  // namespace xprobe
