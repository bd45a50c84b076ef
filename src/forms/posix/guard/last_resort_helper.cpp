#include "forms/posix/guard/last_resort_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "forms/posix/guard/handed_descriptors.h"
#include "forms/posix/guard/last_resort_word.h"
#include "forms/x11/shared/guard_sender.h"
#include "forms/x11/shared/private_pair.h"
#include "forms/x11/shared/resume_record.h"

namespace forms::guard {
namespace {
namespace wire = forms::x11::guard;
// How long a helper that said its word may take to end.
constexpr int kEndingGraceMs = 1000;
// How long a helper may take to start and pass its private pair.
constexpr int kPrivatePairWaitMs = 5000;

// The helper's path: beside the guard's own executable.
bool helperPath(char* out, std::size_t size) {
    const ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0) return false;
    out[n] = '\0';
    char* slash = std::strrchr(out, '/');
    if (!slash) return false;
    const std::size_t dir = static_cast<std::size_t>(slash - out) + 1;
    const std::size_t name = std::strlen(kLastResortName);
    if (dir + name + 1 > size) return false;
    std::memcpy(out + dir, kLastResortName, name + 1);
    return true;
}

}  // namespace

bool LastResortHelper::start(const lock::HeldLock& secret) {
    forget();
    char path[PATH_MAX + 64];
    if (!secret.held() || !helperPath(path, sizeof path)) return false;
    // The helper is readable by the user's other programs for its first moments, so the lock
    // goes neither in its arguments nor in anything it inherits: only on a pair it makes and
    // passes back once it is private, as a restarted program takes its lock.
    int mine = -1, theirs = -1;
    if (!wire::stampedPair(mine, theirs)) return false;
    char guardText[16];
    std::snprintf(guardText, sizeof guardText, "%d", theirs);
    char* const args[] = {path, const_cast<char*>("--guard-fd"), guardText, nullptr};
    const int told[] = {theirs};
    const pid_t pid = startWithDescriptors(path, args, told, 1);
    close(theirs);
    if (pid < 0) {
        close(mine);
        return false;
    }
    const int privateEnd = wire::receivePrivatePair(mine, pid, kPrivatePairWaitMs);
    close(mine);
    if (privateEnd < 0 || !forms::x11::sendResumeRecord(privateEnd, secret)) {
        if (privateEnd >= 0) close(privateEnd);
        // A helper that cannot have its lock locks nothing: it is ended, not left waiting.
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    pid_ = pid;
    // Its word comes on that pair too.
    socket_ = privateEnd;
    return true;
}

int LastResortHelper::read() {
    if (socket_ < 0) return -1;
    char word = 0;
    const ssize_t got = recv(socket_, &word, 1, MSG_DONTWAIT);
    if (got == 1 && word != 0) return static_cast<unsigned char>(word);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    // The end of the socket (or an empty message, which the helper never sends): it has ended.
    return -1;
}

LastResortHelper::~LastResortHelper() {
    if (socket_ >= 0) close(socket_);
}

void LastResortHelper::forget() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    if (pid_ <= 0) return;
    // Its word said, it ends at once; the guard's loop reaps one that ended without a word.
    for (int i = 0; i < kEndingGraceMs; ++i) {
        const pid_t got = waitpid(pid_, nullptr, WNOHANG);
        if (got == pid_ || (got < 0 && errno != EINTR)) {
            pid_ = -1;
            return;
        }
        usleep(1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace forms::guard
