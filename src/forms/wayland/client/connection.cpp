/*
 * Owns the one compositor connection. open binds globals as the registry announces them, and two
 * round trips let first the globals and then each output's first description arrive before it
 * returns. Outputs and seats are added and removed as their globals come and go. Each output's
 * done becomes outputReady the first time and outputChanged afterwards, and outputGone fires only
 * for outputs that were ready. Input starts on the seats present and on any seat announced later
 * while a sink is set. readEvents, flush and dispatchUntil keep the client library's prepare, then
 * read-or-cancel order on the one socket.
 */
#include "forms/wayland/client/connection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext-session-lock-v1-client.h"
#include "forms/wayland/client/output.h"
#include "forms/wayland/client/seat.h"
#include "xdg-output-unstable-v1-client.h"

namespace forms::wayland {
namespace {
// damage_buffer (4) lets a surface's damage be given in its buffer's own pixels.
constexpr std::uint32_t kCompositorVersion = 4;
// From version 3 on, wl_output's done also ends the xdg-output description.
constexpr std::uint32_t kXdgOutputVersion = 3;
// How long one wake-up reads events at most while more keep coming.
constexpr auto kReadingAtOnce = std::chrono::milliseconds(50);
}  // namespace

std::unique_ptr<Connection> Connection::open() {
    // A socket name is looked for in the runtime folder: with none set there is nothing to
    // reach (and the client library would say so on stderr, where a start that goes on as an X
    // program has nothing of it to say).
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only a relative socket name needs the runtime folder. With WAYLAND_DISPLAY unset or
    // absolute, connecting is tried anyway.
    if (name && name[0] != '/' && (!runtime || runtime[0] == '\0')) return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Connection> c(new Connection);
    c->display_ = display;
    c->registry_ = wl_display_get_registry(display);
    static const wl_registry_listener listener = {&Connection::onGlobal, &Connection::onGlobalRemove};
    // c.get() stays valid as the listener's data because the Connection lives on the heap and
    // never moves.
    wl_registry_add_listener(c->registry_, &listener, c.get());
    // The globals; then what each output says of itself.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return nullptr;
    // Outputs bound at version 1 never send done, so they are marked ready here.
    for (const auto& output : c->outputs_) output->settleWithoutDone();
    return c;
}

Connection::~Connection() {
    // Seats and outputs go first, while the registry and display their proxies came from still
    // exist.
    seats_.clear();
    outputs_.clear();
    if (lockManager_) ext_session_lock_manager_v1_destroy(lockManager_);
    if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    // Whatever was asked last (an unlock) reaches the compositor before the socket closes.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

int Connection::fd() const { return wl_display_get_fd(display_); }

bool Connection::offersSessionLock() const {
    // compositorVersion_ is capped by min, so reaching kCompositorVersion means the compositor
    // offers at least that.
    return lockManager_ && compositor_ && shm_ && compositorVersion_ >= kCompositorVersion;
}

std::vector<Output*> Connection::readyOutputs() const {
    std::vector<Output*> out;
    for (const auto& o : outputs_)
        if (o->ready()) out.push_back(o.get());
    return out;
}

void Connection::onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
    auto* self = static_cast<Connection*>(data);
    const std::string_view which(interface);
    // Only the first global of each kind is bound, and later ones of the same interface are
    // ignored.
    if (which == wl_compositor_interface.name && !self->compositor_) {
        // Capped at the version whose requests are used.
        self->compositorVersion_ = std::min(version, kCompositorVersion);
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, self->compositorVersion_));
    } else if (which == wl_shm_interface.name && !self->shm_) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == ext_session_lock_manager_v1_interface.name && !self->lockManager_) {
        self->lockManager_ = static_cast<ext_session_lock_manager_v1*>(
            wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1));
    } else if (which == zxdg_output_manager_v1_interface.name && !self->xdgOutputs_) {
        self->xdgOutputs_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, kXdgOutputVersion)));
        // Outputs announced before this manager get their xdg-output now. Later ones get it in
        // addOutput, and describeWith skips outputs that already have one.
        for (const auto& output : self->outputs_) output->describeWith(self->xdgOutputs_);
    } else if (which == wl_output_interface.name) {
        self->addOutput(name, version);
    } else if (which == wl_seat_interface.name) {
        auto seat = std::make_unique<Seat>(registry, name, version);
        // A seat announced after startInput gets its devices at once.
        if (self->inputSink_) seat->startInput(*self->inputLoop_, *self->inputSink_);
        self->seats_.push_back(std::move(seat));
    }
}

void Connection::addOutput(std::uint32_t name, std::uint32_t version) {
    auto output = std::make_unique<Output>(registry_, name, version);
    output->describeWith(xdgOutputs_);
    // seen lives in each output's own lambda, so every output reports ready once and then reports
    // changes. Capturing this is sound because outputs_ owns the output and so the lambda.
    output->done = [this, seen = false](Output& o) mutable {
        if (!seen) {
            seen = true;
            if (outputReady) outputReady(o);
        } else if (outputChanged) {
            outputChanged(o);
        }
    };
    outputs_.push_back(std::move(output));
}

void Connection::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<Connection*>(data);
    auto& outputs = self->outputs_;
    // A removed global is looked up among the outputs first, then among the seats.
    const auto o = std::find_if(outputs.begin(), outputs.end(), [name](const auto& p) { return p->globalName() == name; });
    if (o != outputs.end()) {
        // The output is taken out of outputs_ but stays alive until the end of this scope, so
        // outputGone sees a live output that is no longer listed.
        std::unique_ptr<Output> gone = std::move(*o);
        outputs.erase(o);
        if (gone->ready() && self->outputGone) self->outputGone(*gone);
        return;
    }
    auto& seats = self->seats_;
    // Removing the seat destroys it, which also drops its keyboard and pointer.
    seats.erase(std::remove_if(seats.begin(), seats.end(), [name](const auto& s) { return s->globalName() == name; }),
                seats.end());
}

void Connection::startInput(Loop& loop, InputSink& sink) {
    // Kept so that seats announced later can start input in onGlobal.
    inputLoop_ = &loop;
    inputSink_ = &sink;
    for (const auto& seat : seats_) seat->startInput(loop, sink);
}

void Connection::stopInput() {
    for (const auto& seat : seats_) seat->stopInput();
    inputLoop_ = nullptr;
    inputSink_ = nullptr;
}

bool Connection::readEvents() {
    // The compositor drops a client whose events it cannot hand over (the socket full, then
    // its own small buffer), so each wake-up reads the socket empty, not the one buffer the
    // client library reads at a time; a flood that never ends lets the loop run meanwhile.
    const auto until = std::chrono::steady_clock::now() + kReadingAtOnce;
    do {
        // prepare_read fails while events are already queued. Those are dispatched and the read is
        // prepared again.
        if (wl_display_prepare_read(display_) != 0) {
            if (wl_display_dispatch_pending(display_) < 0) return false;
            continue;
        }
        pollfd p{fd(), POLLIN, 0};
        // A timeout of 0 only checks whether more has arrived, without blocking.
        const int ready = poll(&p, 1, 0);
        // A prepared read must be cancelled when nothing is read. EINTR counts as nothing more for
        // now, not as a break.
        if (ready <= 0) {
            wl_display_cancel_read(display_);
            if (ready < 0 && errno != EINTR) return false;
            break;
        }
        if (wl_display_read_events(display_) < 0) return false;
        if (wl_display_dispatch_pending(display_) < 0) return false;
    } while (std::chrono::steady_clock::now() < until);
    return wl_display_dispatch_pending(display_) >= 0;
}

void Connection::settleInput() {
    for (const auto& seat : seats_) seat->settleInput();
}

// Uses a connection of its own, not this object's.
bool Connection::compositorGone(std::chrono::milliseconds wait) {
    wl_display* display = wl_display_connect(nullptr);
    // No socket takes a connection, so the compositor counts as gone.
    if (!display) return true;
    // A sync answered: the compositor lives and reads its clients.
    bool answered = false;
    bool closed = false;
    wl_callback* sync = wl_display_sync(display);
    static const wl_callback_listener listener = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(sync, &listener, &answered);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!answered && !closed) {
        // EAGAIN only means the socket is full, so the wait goes on.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            closed = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout leaves both flags false, so the result is "not known to be gone".
        if (ready <= 0) break;
        // Reads and dispatches, which may fire the sync's done. An error means the compositor
        // closed the connection.
        closed = wl_display_dispatch(display) < 0;
    }
    wl_callback_destroy(sync);
    wl_display_disconnect(display);
    return closed && !answered;
}

bool Connection::flush(bool& wantsWrite) {
    wantsWrite = false;
    // Dispatching first lets requests made by the handlers go out in the same flush.
    if (wl_display_dispatch_pending(display_) < 0) return false;
    if (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) return false;
        // A partial write leaves the rest queued in the library until the socket takes more.
        wantsWrite = true;
    }
    return true;
}

bool Connection::dispatchUntil(std::chrono::steady_clock::time_point until) {
    // The queue must be empty before a read can be prepared.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return false;
    // The flush comes after prepare, so every request is sent before the poll blocks. A failed
    // flush cancels the read it prepared.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd(), POLLIN, 0};
    // A deadline already past is clamped to 0, so poll returns at once.
    const int ready = poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready <= 0) {
        wl_display_cancel_read(display_);
        // A timeout or an interruption is no broken connection.
        return ready == 0 || errno == EINTR;
    }
    if (wl_display_read_events(display_) < 0) return false;
    return wl_display_dispatch_pending(display_) >= 0;
}

bool Connection::roundtrip() { return wl_display_roundtrip(display_) >= 0; }

bool Connection::broken() const { return wl_display_get_error(display_) != 0; }

}  // namespace forms::wayland
