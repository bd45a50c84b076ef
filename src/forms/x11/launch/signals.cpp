/*
 * Turns SIGTERM, SIGINT and SIGHUP into one-byte writes of their numbers on a non-blocking pipe,
 * whose write end sits at file scope because a handler gets no object; drain() empties the pipe.
 */
#include "forms/x11/launch/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace forms::x11 {
namespace {
int g_writeFd = -1;

extern "C" void onSignal(int signo) {
    // write may change errno, which the interrupted code may still be reading.
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    if (g_writeFd >= 0) {
        const ssize_t written = write(g_writeFd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
}  // namespace

SignalPipe::SignalPipe() {
    int fds[2] = {-1, -1};
    // On failure readFd_ stays -1 and no handler is installed.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    g_writeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) sigaction(s, &action, nullptr);
}

SignalPipe::~SignalPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
    if (g_writeFd >= 0) close(g_writeFd);
    if (readFd_ >= 0) close(readFd_);
    g_writeFd = -1;
}

int SignalPipe::drain() {
    int last = 0;
    char buffer[32];
    ssize_t got = 0;
    while ((got = read(readFd_, buffer, sizeof buffer)) > 0) last = static_cast<unsigned char>(buffer[got - 1]);
    return last;
}

}  // namespace forms::x11
