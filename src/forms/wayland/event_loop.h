#pragma once
// What the Wayland side needs of an event loop: descriptors watched for reading, and alarms at
// moments of the steady clock (a timerfd each, so an alarm never fires early and costs no
// wake-up while disarmed). Two loops carry it: the Wayland program's own (PollLoop, below) and,
// where the ordinary forms are X windows, the toolkit's (fltk_loop.h).
#include <chrono>
#include <functional>
#include <map>

namespace forms::wayland {

class Loop {
public:
    virtual ~Loop() = default;
    // Calls onReadable from the loop whenever fd can be read (one watcher per descriptor).
    virtual void watch(int fd, std::function<void()> onReadable) = 0;
    virtual void unwatch(int fd) = 0;
};

class Alarm {
public:
    using Clock = std::chrono::steady_clock;

    Alarm(Loop& loop, std::function<void()> onDue);
    ~Alarm();
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    // Calls onDue from the loop once `at` has passed (at once when it already has).
    void armAt(Clock::time_point at);
    // Fires every `period` after the first time, until disarmed.
    void armRepeating(Clock::time_point first, std::chrono::milliseconds period);
    void disarm();

private:
    void onReadable();

    Loop& loop_;
    std::function<void()> onDue_;
    int fd_ = -1;
    bool armed_ = false;
    bool repeating_ = false;
};

// The Wayland program's loop: poll(2) over the watched descriptors.
class PollLoop final : public Loop {
public:
    void watch(int fd, std::function<void()> onReadable) override;
    void unwatch(int fd) override;
    // Waits until a descriptor is readable (or writable, for `writable`), then runs the
    // watchers of those that are; a descriptor given in `writable` that can be written makes
    // onWritable run. timeoutMs: how long at most (-1: as long as it takes). Returns false
    // when poll itself failed.
    bool waitOnce(int writable = -1, const std::function<void()>& onWritable = {}, int timeoutMs = -1);

private:
    std::map<int, std::function<void()>> watchers_;
};

}  // namespace forms::wayland
