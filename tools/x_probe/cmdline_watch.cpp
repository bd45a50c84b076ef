// watch-cmdline SECRET MS [--stdin TEXT] -- COMMAND ARGS...: starts the command (its standard
// input a pipe holding TEXT, or nothing) and reads /proc/PID/cmdline and /proc/PID/environ of
// it and of every process below it, as fast as it can, from the moment of the exec for MS
// milliseconds, as another user's program could. Prints "reads=N leaks=M pid=P": M reads
// showed SECRET. The command is left running (the caller ends it); its output goes to the
// probe's standard error.
#include <dirent.h>
#include <spawn.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "modes.h"
#include "probe.h"

extern char** environ;

namespace xprobe {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process and its descendants, by the kernel's lists of children.
void collect(pid_t pid, std::set<pid_t>& out) {
    if (!out.insert(pid).second) return;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream children(tasks + "/" + entry->d_name + "/children");
        for (long child = 0; children >> child;) collect(static_cast<pid_t>(child), out);
    }
    closedir(dir);
}

}  // namespace

int modeWatchCmdline(Display*, Args& args) {
    const std::string text = takeOption(args, "--stdin", "");
    const bool feed = !text.empty();
    std::size_t dash = 0;
    while (dash < args.size() && args[dash] != "--") ++dash;
    if (dash != 2 || dash + 1 >= args.size()) throw UsageError{"watch-cmdline SECRET MS [--stdin TEXT] -- COMMAND..."};
    const std::string secret = args[0];
    const double forMs = static_cast<double>(numberArg(args[1]));
    std::vector<char*> command;
    for (std::size_t i = dash + 1; i < args.size(); ++i) command.push_back(args[i].data());
    command.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its output goes with the probe's errors: the probe's own output is read to its end.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    if (feed) {
        if (pipe(pipeFds) != 0) return 2;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, command[0], &actions, nullptr, command.data(), environ) != 0) {
        say("cannot start %s", command[0]);
        return 2;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (feed) {
        close(pipeFds[0]);
        const ssize_t written = write(pipeFds[1], text.data(), text.size());
        close(pipeFds[1]);
        if (written != static_cast<ssize_t>(text.size())) return 2;
    }

    long reads = 0, leaks = 0;
    const double end = nowMs() + forMs;
    while (nowMs() < end) {
        std::set<pid_t> tree;
        collect(pid, tree);
        for (pid_t p : tree) {
            const std::string base = "/proc/" + std::to_string(p);
            for (const char* file : {"/cmdline", "/environ"}) {
                ++reads;
                if (slurp(base + file).find(secret) != std::string::npos) ++leaks;
            }
        }
    }
    say("reads=%ld leaks=%ld pid=%d", reads, leaks, static_cast<int>(pid));
    return 0;
}

}  // namespace xprobe
