#include "forms/wayland/program_run.h"

#include "forms/x11/resume_start.h"

#include <string.h>

#include <string>

#include "forms/wayland/event_loop.h"
#include "forms/wayland/wayland_backend.h"
#include "forms/wayland/wayland_start.h"
#include "forms/x11/shared/resume_record.h"
#include "lock/lock_text.h"
#include "lock/wipe_text.h"
#include "startup/program.h"

namespace forms::wayland {

void startProgram(karvelo::Program& program, const WaylandStart& start) {
    // The program has its copy of the line; the launcher's is not kept past this.
    if (start.commandLine) explicit_bzero(start.commandLine, strlen(start.commandLine));
    forms::x11::startProgram(program, start.resume);
}

GuardFollow::GuardFollow(int guardFd, karvelo::Program& program, WaylandBackend& backend, Loop& loop)
    : program_(program), backend_(backend), loop_(loop), link_(guardFd) {
    watch();
}

GuardFollow::~GuardFollow() {
    if (watched_ >= 0) loop_.unwatch(watched_);
}

void GuardFollow::watch() {
    // The link's socket changes when a guard is started or replaced.
    if (link_.fd() == watched_) return;
    if (watched_ >= 0) loop_.unwatch(watched_);
    watched_ = link_.fd();
    if (watched_ >= 0) loop_.watch(watched_, [this] {
        link_.onReadable();
        watch();
    });
}

void GuardFollow::follow() {
    // A lock screen the session lock shows (asked for or held): the guard brings it back if
    // the program goes, and the compositor keeps the session locked meanwhile.
    std::optional<karvelo::Module1::AutoStartFields> fields;
    if (backend_.sessionAsked()) fields = program_.lockSnapshot();
    if (fields) {
        lock::LockText lock{fields->mode.front(), std::move(fields->password), std::move(fields->marquee)};
        lock::wipeText(fields->password);
        lock::wipeText(fields->marquee);
        const lock::LockRecord record = lock.record();
        link_.follow(&record);
        lock::wipeText(lock.password);
    } else {
        link_.follow(nullptr);
    }
    watch();
}

void GuardFollow::ended(bool abnormally) {
    if (!abnormally) link_.endingOrdinarily();
}

}  // namespace forms::wayland
