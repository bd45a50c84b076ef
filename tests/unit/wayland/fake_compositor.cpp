/*
 * An in-process Wayland server for tests, running on its own thread. It offers wl_compositor,
 * wl_shm, outputs and the session-lock manager. The program connects through the socket pair from
 * takeClientFd() or the socket from listen(). Request handlers record surfaces, commits, lock
 * surfaces and how the lock ended in State. Tests read and change State only through run(), which
 * queues a function for the loop thread, wakes it through an eventfd and blocks until the function
 * has run and clients are flushed. State's answer and zeroFirst decide how a lock request is
 * answered.
 */
#include "fake_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ext-session-lock-v1-server.h"
#include "wayland-server-protocol.h"

namespace forms::wayland::testing {
namespace {

// Every resource made here carries the FakeCompositor as user data. That includes output
// resources: their global's data is the Output, but bindOutput gives each resource o.compositor.
FakeCompositor& owner(wl_resource* resource) { return *static_cast<FakeCompositor*>(wl_resource_get_user_data(resource)); }

// Linear search; gives nullptr for a resource that compositorSurface did not record.
FakeCompositor::Surface* surfaceOf(FakeCompositor& c, wl_resource* resource) {
    for (auto& s : c.state().surfaces)
        if (s->resource == resource) return s.get();
    return nullptr;
}

// A destroy request that needs no bookkeeping; destroy callbacks set on the resource still run.
void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// --- wl_surface

void surfaceAttach(wl_client*, wl_resource* resource, wl_resource* buffer, std::int32_t, std::int32_t) {
    // Attach only stores the buffer as pending. A null buffer clears it, and commit then returns
    // without recording anything.
    if (auto* s = surfaceOf(owner(resource), resource)) s->pending = buffer;
}
void surfaceDamage(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void surfaceFrame(wl_client* client, wl_resource* resource, std::uint32_t id) {
    // Shown at once: the frame is done as soon as it is asked for.
    wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    // The callback is finished and gone before the request returns; the time argument is always 0.
    wl_callback_send_done(callback, 0);
    wl_resource_destroy(callback);
    (void)resource;
}
// Serves both set_opaque_region and set_input_region, which share this signature.
void surfaceRegion(wl_client*, wl_resource*, wl_resource*) {}
// The colour every pixel of an XRGB buffer is, or -1.
std::int64_t oneColourOf(wl_shm_buffer* shm) {
    wl_shm_buffer_begin_access(shm);
    const auto* data = static_cast<const unsigned char*>(wl_shm_buffer_get_data(shm));
    const int width = wl_shm_buffer_get_width(shm), height = wl_shm_buffer_get_height(shm);
    const int stride = wl_shm_buffer_get_stride(shm);
    std::uint32_t first = 0;
    std::memcpy(&first, data, sizeof first);
    // Only the low 24 bits are compared, so the X byte is ignored: 0xFF112233 and 0x00112233 count
    // as one colour.
    first &= 0xFFFFFF;
    std::int64_t colour = first;
    // The break below leaves only the row loop; the colour >= 0 test stops the remaining rows.
    for (int y = 0; y < height && colour >= 0; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            // Four bytes per pixel, with rows stride bytes apart: with a stride of 4096, pixel
            // (2,1) starts at byte 4104.
            std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
            if ((pixel & 0xFFFFFF) != first) {
                colour = -1;
                break;
            }
        }
    wl_shm_buffer_end_access(shm);
    return colour;
}
// A program may destroy a buffer once committed (one of one colour): it is released no more.
void forgetShown(wl_listener* listener, void*) {
    // Gets the Surface back from the listener embedded in it.
    FakeCompositor::Surface* s = wl_container_of(listener, s, shownDestroyed);
    s->shown = nullptr;
}
void surfaceCommit(wl_client*, wl_resource* resource) {
    FakeCompositor& c = owner(resource);
    FakeCompositor::Surface* s = surfaceOf(c, resource);
    if (!s || !s->pending) return;
    wl_shm_buffer* shm = wl_shm_buffer_get(s->pending);
    std::uint32_t acked = 0;
    // The serial last acked on the lock surface built over this surface, or 0 when there is none.
    // Tests use it to check that a commit came after the configure it answers.
    for (auto& ls : c.state().lockSurfaces)
        if (ls->surface == s) acked = ls->acked;
    // A buffer that isn't shm is recorded with width, height and colour all -1.
    s->commits.push_back({shm ? wl_shm_buffer_get_width(shm) : -1, shm ? wl_shm_buffer_get_height(shm) : -1,
                          s->pendingScale, acked, shm ? oneColourOf(shm) : -1});
    // The buffer shown before is the program's again.
    if (s->shown && s->shown != s->pending) wl_buffer_send_release(s->shown);
    // A listener can be in only one list, so it leaves the old buffer before joining the new one,
    // even when the same buffer is committed again.
    if (s->shown) wl_list_remove(&s->shownDestroyed.link);
    s->shown = s->pending;
    s->pending = nullptr;
    s->shownDestroyed.notify = forgetShown;
    // If the program destroys the shown buffer, forgetShown clears shown, so it is never released
    // afterwards.
    wl_resource_add_destroy_listener(s->shown, &s->shownDestroyed);
}
void surfaceTransform(wl_client*, wl_resource*, std::int32_t) {}
void surfaceScale(wl_client*, wl_resource* resource, std::int32_t scale) {
    // Kept as pending and copied into each later commit record; commit does not reset it.
    if (auto* s = surfaceOf(owner(resource), resource)) s->pendingScale = scale;
}
void surfaceOffset(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}

// Entries follow wl_surface's request order: destroy, attach, damage, frame, set_opaque_region,
// set_input_region, commit, set_buffer_transform, set_buffer_scale, damage_buffer, offset. No-ops
// with matching signatures are reused.
const struct wl_surface_interface kSurface = {destroyResource, surfaceAttach,    surfaceDamage,   surfaceFrame,
                                              surfaceRegion,   surfaceRegion,    surfaceCommit,   surfaceTransform,
                                              surfaceScale,    surfaceDamage,    surfaceOffset};

void regionDestroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
void regionArea(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
// destroy, add and subtract; both area requests do nothing.
const struct wl_region_interface kRegion = {regionDestroy, regionArea, regionArea};

void compositorSurface(wl_client* client, wl_resource* resource, std::uint32_t id) {
    FakeCompositor& c = owner(resource);
    // The surface takes the version of the compositor binding, which is at most the global's 4.
    wl_resource* surface = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
    auto record = std::make_unique<FakeCompositor::Surface>();
    record->resource = surface;
    c.state().surfaces.push_back(std::move(record));
    wl_resource_set_implementation(surface, &kSurface, &c, nullptr);
}
void compositorRegion(wl_client* client, wl_resource* resource, std::uint32_t id) {
    wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
    wl_resource_set_implementation(region, &kRegion, &owner(resource), nullptr);
}
const struct wl_compositor_interface kCompositor = {compositorSurface, compositorRegion};

void bindCompositor(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(r, &kCompositor, data, nullptr);
}

// --- wl_output

void outputRelease(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct wl_output_interface kOutput = {outputRelease};

// Removes the dead resource from every output, so outputOfResource can never match it later.
void outputResourceGone(wl_resource* resource) {
    FakeCompositor& c = owner(resource);
    for (auto& o : c.state().outputs) std::erase(o->resources, resource);
}

void bindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto& o = *static_cast<FakeCompositor::Output*>(data);
    wl_resource* r = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(r, &kOutput, o.compositor, outputResourceGone);
    o.resources.push_back(r);
    // Reports a physical size of 300 x 200 mm.
    wl_output_send_geometry(r, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake", WL_OUTPUT_TRANSFORM_NORMAL);
    // The mode is in device pixels, the logical size times the scale: 1024 x 768 at scale 2 gives
    // 2048 x 1536. The refresh is in millihertz, so 60000 is 60 Hz.
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, o.width * o.scale, o.height * o.scale, 60000);
    // scale and done exist only from these protocol versions, so an older binding gets neither.
    if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(r, o.scale);
    if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(r);
}

// --- the session lock

FakeCompositor::Output* outputOfResource(FakeCompositor& c, wl_resource* resource) {
    for (auto& o : c.state().outputs)
        if (std::find(o->resources.begin(), o->resources.end(), resource) != o->resources.end()) return o.get();
    return nullptr;
}

// Tests compare this with lastConfigure to see whether the latest configure was acked.
void lockSurfaceAck(wl_client*, wl_resource* resource, std::uint32_t serial) {
    FakeCompositor& c = owner(resource);
    for (auto& ls : c.state().lockSurfaces)
        if (ls->resource == resource) ls->acked = serial;
}
const struct ext_session_lock_surface_v1_interface kLockSurface = {destroyResource, lockSurfaceAck};

// Marks the record rather than erasing it, so tests keep its commits and serials.
void lockSurfaceGone(wl_resource* resource) {
    FakeCompositor& c = owner(resource);
    for (auto& ls : c.state().lockSurfaces)
        if (ls->resource == resource) ls->gone = true;
}

void lockGetSurface(wl_client* client, wl_resource* resource, std::uint32_t id, wl_resource* surface,
                    wl_resource* output) {
    FakeCompositor& c = owner(resource);
    FakeCompositor::State& s = c.state();
    wl_resource* r = wl_resource_create(client, &ext_session_lock_surface_v1_interface, 1, id);
    wl_resource_set_implementation(r, &kLockSurface, &c, lockSurfaceGone);
    auto record = std::make_unique<FakeCompositor::LockSurface>();
    record->resource = r;
    record->surface = surfaceOf(c, surface);
    FakeCompositor::Output* o = outputOfResource(c, output);
    record->output = o;
    // The reference is taken before the move; moving the unique_ptr leaves the object where it is.
    FakeCompositor::LockSurface& ls = *record;
    s.lockSurfaces.push_back(std::move(record));
    // zeroFirst sends a 0 x 0 configure first. Otherwise the output's logical size is sent, and an
    // unknown output gets no configure at all.
    if (s.zeroFirst) c.configure(s, ls, 0, 0);
    else if (o) c.configure(s, ls, o->width, o->height);
}
void lockDestroy(wl_client*, wl_resource* resource) {
    // Records how the lock ended before the destroy, which runs lockGone and clears s.lock.
    owner(resource).state().lockEnd = FakeCompositor::LockEnd::Destroyed;
    wl_resource_destroy(resource);
}
void lockUnlock(wl_client*, wl_resource* resource) {
    owner(resource).state().lockEnd = FakeCompositor::LockEnd::Unlocked;
    wl_resource_destroy(resource);
}
const struct ext_session_lock_v1_interface kLock = {lockDestroy, lockGetSurface, lockUnlock};

void lockGone(wl_resource* resource) {
    FakeCompositor& c = owner(resource);
    // Clears only when this is the current lock, so destroying an older lock leaves a newer one in
    // place.
    if (c.state().lock == resource) c.state().lock = nullptr;
}

void managerLock(wl_client* client, wl_resource* resource, std::uint32_t id) {
    FakeCompositor& c = owner(resource);
    FakeCompositor::State& s = c.state();
    wl_resource* lock = wl_resource_create(client, &ext_session_lock_v1_interface, 1, id);
    wl_resource_set_implementation(lock, &kLock, &c, lockGone);
    // Each request counts, becomes the current lock and resets the outcome. An answer other than
    // Lock or Refuse sends nothing, leaving the test to call sendLocked or sendFinished through
    // run().
    ++s.locks;
    s.lock = lock;
    s.lockEnd = FakeCompositor::LockEnd::None;
    s.lockedSent = false;
    if (s.answer == FakeCompositor::Answer::Lock) c.sendLocked(s);
    else if (s.answer == FakeCompositor::Answer::Refuse) c.sendFinished(s);
}
const struct ext_session_lock_manager_v1_interface kManager = {destroyResource, managerLock};

void bindManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* r =
        wl_resource_create(client, &ext_session_lock_manager_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(r, &kManager, data, nullptr);
}

}  // namespace

FakeCompositor::FakeCompositor() {
    display_ = wl_display_create();
    if (!display_ || wl_display_init_shm(display_) != 0) throw std::runtime_error("no wl_display");
    wl_global_create(display_, &wl_compositor_interface, 4, this, bindCompositor);
    wl_global_create(display_, &ext_session_lock_manager_v1_interface, 1, this, bindManager);
    addOutput(state_, 1024, 768);
    int fds[2];
    // fds[0] becomes the compositor's client; fds[1] is the program's end, handed out by
    // takeClientFd().
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("no socket pair");
    client_ = wl_client_create(display_, fds[0]);
    clientFd_ = fds[1];
    // The program hanging up ends its client on the compositor's side.
    clientGone_.notify = [](wl_listener* listener, void*) {
        FakeCompositor* self = wl_container_of(listener, self, clientGone_);
        self->state_.clientGone = true;
    };
    wl_client_add_destroy_listener(client_, &clientGone_);
    // Written by run() to wake the event loop; non-blocking, so onCommand's read never stalls.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wakeSource_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), wake_, WL_EVENT_READABLE,
                                       &FakeCompositor::onCommand, this);
    // Started last, so the display is fully set up before the loop thread touches it.
    thread_ = std::thread([this] { loop(); });
}

FakeCompositor::~FakeCompositor() {
    // Queued like any command, so the loop exits after it runs; join then waits for the final
    // flush.
    run([this](State&) { stop_ = true; });
    thread_.join();
    // Closes the program's end only if takeClientFd() never took it.
    if (clientFd_ >= 0) close(clientFd_);
    if (!state_.clientGone && client_) wl_client_destroy(client_);
    // The wake source is removed before the display and its event loop are destroyed.
    wl_event_source_remove(wakeSource_);
    wl_display_destroy(display_);
    close(wake_);
    if (!listenFolder_.empty()) {
        unlink((listenFolder_ + "/wayland").c_str());
        rmdir(listenFolder_.c_str());
    }
}

std::string FakeCompositor::listen() {
    char folder[] = "/tmp/karvelo-fake-compositor.XXXXXX";
    // Gives an empty string on any failure; on success it returns the socket's full path.
    if (!mkdtemp(folder)) return {};
    listenFolder_ = folder;
    const std::string path = listenFolder_ + "/wayland";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, which address{} already zeroed.
    if (path.size() >= sizeof address.sun_path) return {};
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        close(fd);
        return {};
    }
    bool added = false;
    // The display belongs to the loop thread, so the socket is added there.
    run([&](State&) { added = wl_display_add_socket_fd(display_, fd) == 0; });
    if (!added) {
        close(fd);
        return {};
    }
    return path;
}

// Hands ownership to the caller; the destructor will not close it, and a second call gives -1.
int FakeCompositor::takeClientFd() {
    const int fd = clientFd_;
    clientFd_ = -1;
    return fd;
}

void FakeCompositor::loop() {
    wl_event_loop* events = wl_display_get_event_loop(display_);
    while (!stop_) {
        // Flushes before blocking, so events queued by handlers or commands reach clients.
        wl_display_flush_clients(display_);
        wl_event_loop_dispatch(events, -1);
    }
    wl_display_flush_clients(display_);
}

int FakeCompositor::onCommand(int fd, std::uint32_t, void* data) {
    auto* self = static_cast<FakeCompositor*>(data);
    std::uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
    std::vector<std::function<void()>> commands;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        // Swapped out under the lock but run without it, because each command from run() takes
        // mutex_ itself.
        commands.swap(self->commands_);
    }
    for (auto& command : commands) command();
    return 0;
}

// Blocks until f has run on the loop thread. Capturing f and finished by reference is sound for
// that reason. Calling it from inside a command would wait forever, since only the loop thread can
// run it.
void FakeCompositor::run(const std::function<void(State&)>& f) {
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back([&] {
            f(state_);
            wl_display_flush_clients(display_);
            std::lock_guard<std::mutex> done(mutex_);
            // Set under mutex_ so the waiting thread cannot miss the notify between checking
            // finished and sleeping.
            finished = true;
            done_.notify_all();
        });
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished; });
}

FakeCompositor::Output& FakeCompositor::addOutput(State& s, int width, int height, int scale) {
    // Kept behind a unique_ptr, so the pointer given to the global stays valid while the vector
    // grows.
    auto output = std::make_unique<Output>();
    output->compositor = this;
    output->width = width;
    output->height = height;
    output->scale = scale;
    output->global = wl_global_create(display_, &wl_output_interface, 3, output.get(), bindOutput);
    s.outputs.push_back(std::move(output));
    return *s.outputs.back();
}

void FakeCompositor::removeOutput(State& s, Output& output) {
    for (auto it = s.outputs.begin(); it != s.outputs.end(); ++it) {
        if (it->get() != &output) continue;
        // Gone from the registry; its global itself goes with the display.
        wl_global_remove(output.global);
        // Moved to removedOutputs rather than freed, because the removed global still holds a
        // pointer to it as its data.
        s.removedOutputs.push_back(std::move(*it));
        s.outputs.erase(it);
        return;
    }
}

void FakeCompositor::sendLocked(State& s) {
    // Without a current lock nothing is sent and lockedSent stays as it was.
    if (!s.lock) return;
    ext_session_lock_v1_send_locked(s.lock);
    s.lockedSent = true;
}

void FakeCompositor::sendFinished(State& s) {
    if (s.lock) ext_session_lock_v1_send_finished(s.lock);
}

void FakeCompositor::configure(State& s, LockSurface& surface, int width, int height) {
    // Each configure takes the next serial, and the surface keeps it for comparison with acked.
    surface.lastConfigure = ++s.serial;
    ext_session_lock_surface_v1_send_configure(surface.resource, surface.lastConfigure, static_cast<std::uint32_t>(width),
                                               static_cast<std::uint32_t>(height));
}

void FakeCompositor::disconnect(State& s) {
    // Destroying the client fires clientGone_, so the flag is set and the destructor skips a
    // second destroy.
    if (!s.clientGone) wl_client_destroy(client_);
}

}  // namespace forms::wayland::testing
