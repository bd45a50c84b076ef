#pragma once
// A compositor of the tests' own, speaking the server side of what the Wayland lock uses:
// surfaces, shared memory, outputs and the session lock. It runs in a thread of its own on one
// end of a socket pair (the program connects to the other through WAYLAND_SOCKET), answers a
// lock as the test says (locked, finished, or not yet), configures lock surfaces (with a size
// of zero first when asked), and records what the program did: its lock's end, its surfaces'
// acks and commits (buffer size and scale). What a test reads or changes runs on the
// compositor's thread (run()).
#include <wayland-server-core.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace forms::wayland::testing {

class FakeCompositor {
public:
    enum class Answer { Lock, Refuse, Hold };
    enum class LockEnd { None, Destroyed, Unlocked };

    struct Commit {
        int width, height, scale;
        std::uint32_t acked;  // the last configure acked before it
        // The buffer's one colour (0xRRGGBB) when every pixel of it is that colour; -1 when not.
        std::int64_t oneColour = -1;
    };
    struct Surface {
        wl_resource* resource = nullptr;
        wl_resource* pending = nullptr;  // the buffer attached for the next commit
        wl_resource* shown = nullptr;    // the buffer committed last, until the program destroys it
        wl_listener shownDestroyed{};
        int pendingScale = 1;
        std::vector<Commit> commits;
    };
    struct Output {
        FakeCompositor* compositor;
        wl_global* global;
        int width, height, scale;  // its logical size and scale
        std::vector<wl_resource*> resources;
    };
    struct LockSurface {
        wl_resource* resource = nullptr;
        Surface* surface = nullptr;
        Output* output = nullptr;
        std::uint32_t acked = 0;
        std::uint32_t lastConfigure = 0;
        bool gone = false;
    };
    struct State {
        Answer answer = Answer::Lock;
        bool zeroFirst = false;  // configure each lock surface with no size first
        int locks = 0;           // lock requests made
        wl_resource* lock = nullptr;
        LockEnd lockEnd = LockEnd::None;
        bool lockedSent = false;
        std::vector<std::unique_ptr<Surface>> surfaces;
        std::vector<std::unique_ptr<Output>> outputs;
        std::vector<std::unique_ptr<Output>> removedOutputs;  // kept until the end: the program may still bind them
        std::vector<std::unique_ptr<LockSurface>> lockSurfaces;
        std::uint32_t serial = 0;
        bool clientGone = false;
    };

    FakeCompositor();
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The program's end of the socket (for WAYLAND_SOCKET); given away once.
    int takeClientFd();
    // A socket that other clients connect to (a folder of its own, gone with the compositor):
    // its path, for WAYLAND_DISPLAY; "" when none could be made.
    std::string listen();

    // Runs f on the compositor's thread, with its state, and waits for it.
    void run(const std::function<void(State&)>& f);
    template <class T>
    T read(const std::function<T(State&)>& f) {
        T out{};
        run([&](State& s) { out = f(s); });
        return out;
    }

    // Done on the compositor's thread (inside run()).
    Output& addOutput(State& s, int width, int height, int scale = 1);
    void removeOutput(State& s, Output& output);
    void sendLocked(State& s);
    void sendFinished(State& s);
    void configure(State& s, LockSurface& surface, int width, int height);
    // The program's connection is cut (the compositor goes away, or drops the program).
    void disconnect(State& s);

    // Implementation, for the protocol's handlers.
    State& state() { return state_; }
    wl_display* display() const { return display_; }

private:
    void loop();
    static int onCommand(int fd, std::uint32_t mask, void* data);

    wl_display* display_ = nullptr;
    wl_client* client_ = nullptr;
    wl_listener clientGone_{};
    int clientFd_ = -1;
    std::string listenFolder_;
    int wake_ = -1;
    wl_event_source* wakeSource_ = nullptr;
    bool stop_ = false;
    State state_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::function<void()>> commands_;
    std::thread thread_;
};

}  // namespace forms::wayland::testing
