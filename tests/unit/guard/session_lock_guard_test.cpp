// The guard of a Wayland session lock, run for real: a stand-in program starts it, says its
// lock is up and dies; the guard starts the lock again through the launcher with the same lock
// record, every time, and when restarts keep failing it starts its last resort, which locks the
// session itself (here no compositor answers: the guard ends, as there is nothing to lock).
// After an ordinary end it restarts nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms/x11/launch/guard_spawn.h"
#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct GuardRun {
    int guardStatus = -1;
    std::vector<std::string> resumed;  // the record each restarted program was handed
    std::string guardSaid;
};

// A program that starts the guard with --session-lock, says a lock is up, then (ordinary)
// says it ends and exits 0, or dies by a signal.
GuardRun lockThen(bool ordinaryEnd) {
    const fs::path dir = fs::temp_directory_path() / ("karvelo-session-guard." + std::to_string(getpid()) +
                                                      (ordinaryEnd ? ".end" : ".die"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The launcher the guard restarts (as `launcher --guard-fd M`): keeps the lock record it
    // was handed, taken as the real launcher takes it, and exits before any lock comes up (a
    // restart that fails).
    const fs::path launcher = dir / "launcher.sh";
    {
        std::ofstream out(launcher);
        out << "#!/bin/sh\n"
            << "n=$(ls " << dir.string() << " | grep -c '^resumed')\n"
            << "exec " << KARVELO_RESUMED_PROGRAM_PATH << " \"$2\" " << dir.string() << "/resumed.$n\n";
    }
    fs::permissions(launcher, fs::perms::owner_all);
    const fs::path said = dir / "guard.err";

    // The guard outlives its program: it comes back to this process to be waited for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t program = fork();
    if (program == 0) {
        // Made as the launcher makes it: every message through it stamped with its sender.
        int pair[2];
        if (!forms::x11::guard::stampedPair(pair[0], pair[1])) _exit(20);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // No compositor answers here, whatever session the tests run in: the last resort must
        // never lock the session of the person running them.
        setenv("WAYLAND_DISPLAY", (dir / "no-compositor").c_str(), 1);
        std::string guard = KARVELO_GUARD_PATH;
        std::string launcherPath = launcher.string();
        char* args[] = {guard.data(), const_cast<char*>("--socket-fd"), const_cast<char*>("3"),
                        const_cast<char*>("--session-lock"), launcherPath.data(), nullptr};
        pid_t guardPid = 0;
        if (posix_spawn(&guardPid, guard.c_str(), &actions, nullptr, args, environ) != 0) _exit(21);
        // The guard, once private, passes a pair of its own; everything goes on that one.
        const int guardSocket = forms::x11::takeGuardPrivatePair(pair[0], guardPid);
        if (guardSocket < 0) _exit(22);
        lock::LockRecord record;
        record.mode = 'b';
        record.password = "s3cret\\x";
        record.passwordLength = 8;
        record.marquee = "Gone fishing";
        record.marqueeLength = 12;
        std::vector<unsigned char> message(forms::x11::guard::lockedMessageSize(0, record));
        forms::x11::guard::writeLockedMessage(message.data(), nullptr, 0, record);
        if (send(guardSocket, message.data(), message.size(), 0) != static_cast<ssize_t>(message.size())) _exit(23);
        if (ordinaryEnd) {
            const unsigned char ending = forms::x11::guard::kEnding;
            send(guardSocket, &ending, 1, 0);
            _exit(0);
        }
        kill(getpid(), SIGKILL);
    }
    GuardRun run;
    int status = 0;
    waitpid(program, &status, 0);
    // Whatever is left is the guard (and the launchers it started, which it reaps itself).
    pid_t pid = 0;
    while ((pid = waitpid(-1, &status, 0)) > 0)
        if (WIFEXITED(status) || WIFSIGNALED(status)) run.guardStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    for (int i = 0; fs::exists(dir / ("resumed." + std::to_string(i))); ++i)
        run.resumed.push_back(readAll(dir / ("resumed." + std::to_string(i))));
    run.guardSaid = readAll(said);
    fs::remove_all(dir);
    return run;
}

}  // namespace

TEST(SessionLockGuard, BringsTheSameLockBackThenTriesItsLastResort) {
    // Without its last resort the guard would keep trying restarts (every 5 s, for ever).
    if (!KARVELO_LAST_RESORT_BUILT) GTEST_SKIP() << "no Wayland parts in this build: no last resort beside the guard";
    const GuardRun run = lockThen(false);
    ASSERT_EQ(run.resumed.size(), 3u) << run.guardSaid;
    for (const std::string& record : run.resumed) {
        lock::LockRecord read;
        ASSERT_EQ(lock::readRecord(reinterpret_cast<const unsigned char*>(record.data()), record.size(), read),
                  lock::RecordVerdict::Taken);
        EXPECT_EQ(read.mode, 'b');
        EXPECT_EQ(std::string(read.password, read.passwordLength), "s3cret\\x");
        EXPECT_EQ(std::string(read.marquee, read.marqueeLength), "Gone fishing");
    }
    EXPECT_EQ(run.guardStatus, 1);
    EXPECT_NE(run.guardSaid.find("ended abnormally"), std::string::npos) << run.guardSaid;
    EXPECT_NE(run.guardSaid.find("the guard locks the session itself"), std::string::npos) << run.guardSaid;
    EXPECT_NE(run.guardSaid.find("the Wayland compositor is gone"), std::string::npos) << run.guardSaid;
    EXPECT_EQ(run.guardSaid.find("s3cret"), std::string::npos) << "the password is never said";
}

TEST(SessionLockGuard, AnOrdinaryEndRestartsNothing) {
    const GuardRun run = lockThen(true);
    EXPECT_TRUE(run.resumed.empty());
    EXPECT_EQ(run.guardStatus, 0) << run.guardSaid;
}
