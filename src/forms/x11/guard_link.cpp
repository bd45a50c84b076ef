#include "forms/x11/guard_link.h"

#include <FL/Fl.H>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/x11/guard/guard_protocol.h"
#include "forms/x11/guard_spawn.h"

namespace forms::x11 {
namespace {
// A guard that keeps dying is started again at most this often; past that the program holds
// on without one and tries again later.
constexpr std::size_t kReplacementsPerWindow = 3;
constexpr std::int64_t kReplacementWindowMs = 60000;
constexpr double kRetrySeconds = 20.0;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

namespace {
// A client of higher priority is served first whenever it has requests waiting.
void setOwnPriority(Display* display, int priority) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (XSyncQueryExtension(display, &event, &error) && XSyncInitialize(display, &major, &minor))
        XSyncSetPriority(display, kXNone, priority);
}
}  // namespace

GuardLink::GuardLink(Display* display, int socket, pid_t pid) : display_(display), socket_(socket), pid_(pid) {
    // Started by a guard that holds keyboard and pointer: at the hand-over the server will
    // serve this program before any other client that wants them at the same moment.
    if (socket_ >= 0 && pid_ < 0) {
        setOwnPriority(display_, 1);
        raisedPriority_ = true;
    }
    if (socket_ >= 0) watch();
    else {
        std::fputs(kNoGuardLine, stderr);
        saidMissing_ = true;
        replace();
    }
}

GuardLink::~GuardLink() {
    Fl::remove_timeout(&GuardLink::onRetry, this);
    unwatch();
    if (socket_ >= 0) close(socket_);
    if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
}

void GuardLink::watch() { Fl::add_fd(socket_, FL_READ, &GuardLink::onReadable, this); }

void GuardLink::unwatch() {
    if (socket_ >= 0) Fl::remove_fd(socket_);
}

void GuardLink::follow(std::optional<LockState> state) {
    if (ending_) return;
    if (state && state->password.size() > guard::kMaxText) state->password.resize(guard::kMaxText);
    if (state && state->marquee.size() > guard::kMaxText) state->marquee.resize(guard::kMaxText);
    if (state && state->windows.size() > guard::kMaxWindows) state->windows.resize(guard::kMaxWindows);
    current_ = std::move(state);
    if (socket_ >= 0 && current_ != told_) send(current_);
}

void GuardLink::send(const std::optional<LockState>& state) {
    std::vector<unsigned char> message;
    if (!state) {
        message.push_back(guard::kUnlocked);
    } else {
        guard::LockedHeader header{};
        header.type = guard::kLocked;
        header.mode = static_cast<unsigned char>(state->mode);
        header.windowCount = static_cast<std::uint32_t>(state->windows.size());
        header.passwordLength = static_cast<std::uint32_t>(state->password.size());
        header.marqueeLength = static_cast<std::uint32_t>(state->marquee.size());
        if (!state->windows.empty()) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display_, state->windows.front(), &root, &parent, &children, &count)) {
                if (children) XFree(children);
                header.parent = static_cast<std::uint32_t>(parent);
            }
        }
        message.resize(sizeof header + state->windows.size() * sizeof(std::uint32_t) + state->password.size() +
                       state->marquee.size());
        unsigned char* out = message.data();
        std::memcpy(out, &header, sizeof header);
        out += sizeof header;
        for (Window w : state->windows) {
            const auto id = static_cast<std::uint32_t>(w);
            std::memcpy(out, &id, sizeof id);
            out += sizeof id;
        }
        std::memcpy(out, state->password.data(), state->password.size());
        out += state->password.size();
        std::memcpy(out, state->marquee.data(), state->marquee.size());
    }
    // The guard puts its cover below windows that are on the server by now.
    XSync(display_, False);
    const ssize_t sent = ::send(socket_, message.data(), message.size(), MSG_NOSIGNAL);
    explicit_bzero(message.data(), message.size());
    if (sent == static_cast<ssize_t>(message.size())) told_ = state;
    else lost();
}

void GuardLink::endingOrdinarily() {
    if (ending_) return;
    ending_ = true;
    Fl::remove_timeout(&GuardLink::onRetry, this);
    if (socket_ < 0) return;
    const unsigned char ending = guard::kEnding;
    ::send(socket_, &ending, 1, MSG_NOSIGNAL);
}

void GuardLink::onReadable(int, void* data) {
    auto* self = static_cast<GuardLink*>(data);
    unsigned char message[16];
    const ssize_t n = recv(self->socket_, message, sizeof message, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        self->lost();
        return;
    }
    if (message[0] == guard::kReleased) self->takeOver();
}

// The guard let go of keyboard and pointer and holds the server, serving no other client,
// until it hears back. Both grabs are sent before telling it, without waiting for their
// answers, so they are first in line when the server serves everyone again; the backend then
// grabs as it always does (a grab again by the same client replaces the first) and lets go of
// what it does not want.
void GuardLink::takeOver() {
    XFlush(display_);
    xcb_connection_t* connection = XGetXCBConnection(display_);
    const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display_));
    const auto keyboard =
        xcb_grab_keyboard(connection, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const auto pointer = xcb_grab_pointer(connection, 1, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                          XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_flush(connection);
    const unsigned char taking = guard::kTaking;
    ::send(socket_, &taking, 1, MSG_NOSIGNAL);
    std::free(xcb_grab_keyboard_reply(connection, keyboard, nullptr));
    std::free(xcb_grab_pointer_reply(connection, pointer, nullptr));
    if (onReleased) onReleased();
    if (raisedPriority_) setOwnPriority(display_, 0);
    raisedPriority_ = false;
}

void GuardLink::lost() {
    unwatch();
    close(socket_);
    socket_ = -1;
    told_.reset();
    if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
    pid_ = -1;
    if (!ending_) replace();
}

void GuardLink::replace() {
    const std::int64_t now = steadyMs();
    std::erase_if(replacedAt_, [now](std::int64_t at) { return now - at >= kReplacementWindowMs; });
    GuardProcess guard;
    if (replacedAt_.size() < kReplacementsPerWindow && spawnGuard(guard)) {
        replacedAt_.push_back(now);
        socket_ = guard.socket;
        pid_ = guard.pid;
        saidMissing_ = false;
        watch();
        if (current_) send(current_);
        return;
    }
    if (!saidMissing_) std::fputs(kNoGuardLine, stderr);
    saidMissing_ = true;
    if (!retryScheduled_) {
        retryScheduled_ = true;
        Fl::add_timeout(kRetrySeconds, &GuardLink::onRetry, this);
    }
}

void GuardLink::onRetry(void* data) {
    auto* self = static_cast<GuardLink*>(data);
    self->retryScheduled_ = false;
    if (self->socket_ < 0 && !self->ending_) self->replace();
}

}  // namespace forms::x11
