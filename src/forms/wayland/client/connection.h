#pragma once
// One connection to the compositor and the globals the lock uses: surfaces, shared memory,
// the session-lock manager, every output and every seat, with outputs and seats that come and
// go while the program runs.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ext_session_lock_manager_v1;
struct zxdg_output_manager_v1;

namespace forms::wayland {

class Output;
class Seat;
class Loop;
class InputSink;

class Connection {
public:
    // Connects to the compositor WAYLAND_DISPLAY names and learns its globals and outputs;
    // null when none answers.
    static std::unique_ptr<Connection> open();
    // Whether the compositor at WAYLAND_DISPLAY is gone: nothing takes a connection there, or
    // the one made is closed unanswered. One that neither answers nor closes within `wait` is
    // not known to be gone.
    static bool compositorGone(std::chrono::milliseconds wait);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* display() const { return display_; }
    int fd() const;
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    ext_session_lock_manager_v1* lockManager() const { return lockManager_; }
    // Whether the compositor offers what a lock needs: the session lock, surfaces that take a
    // buffer in its own pixels (damage_buffer), shared memory.
    bool offersSessionLock() const;

    const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
    // Outputs whose description is complete, in the order the compositor announced them.
    std::vector<Output*> readyOutputs() const;
    const std::vector<std::unique_ptr<Seat>>& seats() const { return seats_; }

    // From here on the seats' keyboards and pointers report to sink, their repeats on loop.
    void startInput(Loop& loop, InputSink& sink);
    // The keyboards and pointers go (the loop and the sink are going).
    void stopInput();
    // Told when an output's description is first complete, and when one goes (before it is
    // destroyed); changed: a ready output changed size or scale.
    std::function<void(Output&)> outputReady;
    std::function<void(Output&)> outputGone;
    std::function<void(Output&)> outputChanged;

    // The descriptor is readable: reads and dispatches the events, all the compositor has sent
    // (a while at most, under a flood: the loop then comes back at once). false: the connection
    // broke.
    bool readEvents();
    // The events read so far are dispatched: what the seats put off till then (a held key's
    // repeating) is done.
    void settleInput();
    // Before the loop waits: dispatches what is queued and sends the requests made. false: the
    // connection broke. wantsWrite: the socket is full, wait for it to take more.
    bool flush(bool& wantsWrite);
    // Sends every request made and waits for the compositor to have handled them.
    bool roundtrip();
    // Sends the requests made and waits for events until `until`, dispatching those that
    // came. false: the connection broke.
    bool dispatchUntil(std::chrono::steady_clock::time_point until);
    bool broken() const;

private:
    Connection() = default;
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void addOutput(std::uint32_t name, std::uint32_t version);
    void describeOutput(Output& output);
    void onOutputDone(Output& output);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    ext_session_lock_manager_v1* lockManager_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    std::uint32_t compositorVersion_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<Seat>> seats_;
    Loop* inputLoop_ = nullptr;
    InputSink* inputSink_ = nullptr;
};

}  // namespace forms::wayland
