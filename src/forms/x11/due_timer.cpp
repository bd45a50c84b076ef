#include "forms/x11/due_timer.h"

#include <FL/Fl.H>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace forms::x11 {

DueTimer::DueTimer(std::function<void()> onDue) : onDue_(std::move(onDue)) {
    // std::chrono::steady_clock is CLOCK_MONOTONIC on Linux: the same clock the moments come from.
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) Fl::add_fd(fd_, FL_READ, &DueTimer::onReadable, this);
}

DueTimer::~DueTimer() {
    Fl::remove_timeout(&DueTimer::onFallback, this);
    if (fd_ >= 0) {
        Fl::remove_fd(fd_);
        close(fd_);
    }
}

void DueTimer::armAt(Clock::time_point at) {
    if (fd_ < 0) {
        Fl::remove_timeout(&DueTimer::onFallback, this);
        fallbackAt_ = at;
        const std::chrono::duration<double> wait = at - Clock::now();
        Fl::add_timeout(wait.count() > 0 ? wait.count() : 0.0, &DueTimer::onFallback, this);
        return;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // All zeros would disarm; a moment that long past is due now all the same.
    if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0) when.it_value.tv_nsec = 1;
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void DueTimer::disarm() {
    Fl::remove_timeout(&DueTimer::onFallback, this);
    if (fd_ < 0) return;
    const itimerspec off{};
    timerfd_settime(fd_, 0, &off, nullptr);
}

void DueTimer::onReadable(int fd, void* data) {
    std::uint64_t expirations = 0;
    if (read(fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return;
    static_cast<DueTimer*>(data)->onDue_();
}

void DueTimer::onFallback(void* data) {
    auto* self = static_cast<DueTimer*>(data);
    // FLTK may call early (see above): wait out the rest rather than run before the moment.
    if (Clock::now() < self->fallbackAt_) {
        self->armAt(self->fallbackAt_);
        return;
    }
    self->onDue_();
}

}  // namespace forms::x11
