/*
 * Waits against one monotonic deadline for the kPrivate word that carries a new pair's end, and
 * skips anything else that comes meanwhile. Each pass polls for the time left, then reads one
 * packet without blocking, together with its sender stamp. The passed descriptor is kept only if
 * every check holds; a rejected one is closed before the next read.
 */
#include "forms/x11/shared/private_pair.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"

namespace forms::x11::guard {
namespace {
// Milliseconds on a clock that changes to the wall time cannot move, so the deadline stays fixed.
std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

int receivePrivatePair(int socket, pid_t maker, int waitMs) {
    const std::int64_t deadline = monotonicMs() + waitMs;
    for (;;) {
        // Worked out again each pass, so a skipped message or an interrupted poll never lengthens
        // the wait. For example, waitMs 500 with 200 already spent leaves 300.
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0) return -1;
        pollfd one{socket, POLLIN, 0};
        const int ready = poll(&one, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        unsigned char word[sizeof(PrivateWord)] = {};
        pid_t sender = 0;
        int passed = -1;
        const ssize_t got = receiveStamped(socket, word, sizeof word, sender, MSG_DONTWAIT, &passed);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // A zero return with no stamp is the other end closing, and an error also leaves sender 0.
        // A stamped empty packet is only skipped.
        if (got <= 0 && sender == 0) return -1;
        // Only that process's, exactly as it is written, with a pair it made.
        const bool taken = got == static_cast<ssize_t>(sizeof word) && sender == maker && word[0] == kPrivate &&
                           !word[1] && !word[2] && !word[3] && passed >= 0 && isPrivatePairOf(passed, maker);
        if (taken) return passed;
        // Closed so that messages that are refused do not fill this process's descriptor table.
        if (passed >= 0) close(passed);
    }
}

}  // namespace forms::x11::guard
