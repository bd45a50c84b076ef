#include "forms/posix/guard/last_resort_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "forms/posix/guard/handed_descriptors.h"
#include "forms/posix/guard/last_resort_word.h"

namespace forms::guard {
namespace {
// How long a helper that said its word may take to end.
constexpr int kEndingGraceMs = 1000;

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

bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool LastResortHelper::start(const lock::HeldLock& secret) {
    forget();
    char path[PATH_MAX + 64];
    if (!secret.held() || !helperPath(path, sizeof path)) return false;
    // The lock goes in a memory file, as to a restarted program: seen by no one else, and no
    // pipe to fill up with a long password. The helper reads it once and closes it.
    const int record = memfd_create("karvelo98-last-resort", MFD_CLOEXEC);
    if (record < 0) return false;
    if (!writeAll(record, secret.encoded(), secret.encodedSize()) || lseek(record, 0, SEEK_SET) != 0) {
        close(record);
        return false;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        close(record);
        return false;
    }
    char recordText[16], guardText[16];
    std::snprintf(recordText, sizeof recordText, "%d", record);
    std::snprintf(guardText, sizeof guardText, "%d", pair[1]);
    char* const args[] = {path, const_cast<char*>("--lock-fd"), recordText, const_cast<char*>("--guard-fd"),
                          guardText, nullptr};
    const int told[] = {record, pair[1]};
    const pid_t pid = startWithDescriptors(path, args, told, 2);
    close(record);
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    pid_ = pid;
    socket_ = pair[0];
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
