/*
 * Runs the Wayland side's waits on descriptors. Alarm turns a steady-clock moment into an absolute
 * timerfd, which it registers with a Loop on construction and removes on destruction, so onDue
 * runs from whichever loop watches it. PollLoop keeps one callback per descriptor. Each waitOnce
 * builds a fresh pollfd list for reading, plus one optional descriptor for writing, polls it and
 * then calls back the descriptors that are ready.
 */
#include "forms/wayland/event_loop.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace forms::wayland {
namespace {
// Splits a nanosecond count into whole seconds and the remainder; for example, 2'500'000'000 ns
// gives tv_sec 2 and tv_nsec 500'000'000.
timespec toTimespec(std::chrono::nanoseconds ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    return t;
}
}  // namespace

Alarm::Alarm(Loop& loop, std::function<void()> onDue) : loop_(loop), onDue_(std::move(onDue)) {
    // std::chrono::steady_clock is CLOCK_MONOTONIC on Linux: the clock the moments come from.
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // The throw comes before watch, so a failed Alarm leaves nothing registered with the loop.
    if (fd_ < 0) throw std::runtime_error("cannot make a timer (timerfd_create)");
    loop_.watch(fd_, [this] { onReadable(); });
}

Alarm::~Alarm() {
    loop_.unwatch(fd_);
    close(fd_);
}

void Alarm::armAt(Clock::time_point at) { armRepeating(at, std::chrono::milliseconds(0)); }

void Alarm::armRepeating(Clock::time_point first, std::chrono::milliseconds period) {
    itimerspec when{};
    // The count since the steady clock's epoch is given as an absolute time, since
    // TFD_TIMER_ABSTIME is passed below.
    when.it_value = toTimespec(first.time_since_epoch());
    // All zeros would disarm; a moment that long past is due now all the same.
    if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0) when.it_value.tv_nsec = 1;
    // A zero period leaves it_interval at zero, so the timer fires once; armAt depends on this.
    when.it_interval = toTimespec(period);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
    armed_ = true;
    // Tells onReadable whether a firing ends the armed state.
    repeating_ = period.count() > 0;
}

void Alarm::disarm() {
    if (!armed_) return;
    const itimerspec off{};
    timerfd_settime(fd_, 0, &off, nullptr);
    armed_ = false;
}

void Alarm::onReadable() {
    std::uint64_t expirations = 0;
    // Reading resets the expiration count so poll stops reporting the descriptor. Several missed
    // expirations still give one onDue call. A short or failed read, such as EAGAIN on this
    // non-blocking descriptor, calls nothing.
    if (read(fd_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return;
    if (!repeating_) armed_ = false;
    onDue_();
}

void PollLoop::watch(int fd, std::function<void()> onReadable) { watchers_[fd] = std::move(onReadable); }

void PollLoop::unwatch(int fd) { watchers_.erase(fd); }

bool PollLoop::waitOnce(int writable, const std::function<void()>& onWritable, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(watchers_.size() + 1);
    // The map runs in ascending descriptor order, so ready watchers are called in that order.
    for (const auto& [fd, watcher] : watchers_) fds.push_back({fd, POLLIN, 0});
    // The writable descriptor is added last with only POLLOUT, and the dispatch below tells it
    // apart by that events value.
    if (writable >= 0) fds.push_back({writable, POLLOUT, 0});
    int ready = 0;
    do {
        ready = poll(fds.data(), fds.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return false;
    for (const pollfd& p : fds) {
        // revents also carries POLLERR and POLLHUP, so a hung-up descriptor still runs its
        // watcher.
        if (p.revents == 0) continue;
        if (p.events == POLLOUT) {
            if (onWritable) onWritable();
            continue;
        }
        // A watcher may unwatch others (or itself): look each one up when its turn comes.
        const auto it = watchers_.find(p.fd);
        if (it == watchers_.end()) continue;
        // The copy keeps the callable alive even if the call erases its own map entry.
        const std::function<void()> watcher = it->second;
        watcher();
    }
    return true;
}

}  // namespace forms::wayland
