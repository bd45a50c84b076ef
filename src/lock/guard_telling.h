#pragma once
// The program's side of its guard, on every platform: what the guard is told and when. The
// lock screen's state (a lock, or none) is told whenever it differs from what the guard was
// told last; a new guard, knowing nothing, is told the state at once; the ordinary end is told
// once, and nothing after it. A guard that keeps dying is replaced only a few times a minute.
// What a "state" holds beyond the lock (the X11 lock windows, say) is the platform's own.
#include <cstdint>
#include <optional>
#include <utility>

namespace lock {

enum class Tell { Nothing, Lock, NoLock };

template <class State>
class GuardTelling {
public:
    // The guard already knows a lock this program has not described (the launcher told it the
    // first frame's, or the guard started this program with it).
    void assumeTold(State state) { told_ = std::move(state); }

    // The state now; what the guard must hear (then say told() once it went, or guardLost()).
    Tell follow(std::optional<State> now) {
        current_ = std::move(now);
        if (ending_ || told_ == current_) return Tell::Nothing;
        return current_ ? Tell::Lock : Tell::NoLock;
    }
    void told() { told_ = current_; }
    // The guard is gone: a new one knows nothing; what it must hear first.
    Tell guardLost() {
        told_.reset();
        return !ending_ && current_ ? Tell::Lock : Tell::Nothing;
    }
    // True the first time only: the end is told once.
    bool endingOrdinarily() { return !std::exchange(ending_, true); }

    bool ending() const { return ending_; }
    // The guard was told a lock screen is up: it brings the lock back if the program goes.
    bool guardKnowsLock() const { return !ending_ && told_.has_value(); }
    const std::optional<State>& current() const { return current_; }

private:
    std::optional<State> told_;
    std::optional<State> current_;
    bool ending_ = false;
};

// How many starts (of a guard, or of a program by its guard) a minute: one that keeps failing
// is not tried in a tight loop. Plain: the guards use it too.
class StartLimit {
public:
    static constexpr int kMostPerMinute = 8;
    explicit constexpr StartLimit(int perMinute)
        : perMinute_(perMinute < kMostPerMinute ? perMinute : kMostPerMinute) {}

    // Whether another start may be made at `nowMs`; counts it when it may.
    bool take(std::int64_t nowMs) {
        int kept = 0;
        for (int i = 0; i < count_; ++i)
            if (nowMs - at_[i] < 60000) at_[kept++] = at_[i];
        count_ = kept;
        if (count_ >= perMinute_) return false;
        at_[count_++] = nowMs;
        return true;
    }

private:
    int perMinute_;
    int count_ = 0;
    std::int64_t at_[kMostPerMinute] = {};
};

}  // namespace lock
