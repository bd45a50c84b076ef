#include "startup/program.h"

#include <cstdio>

#include "lockdown/lockdown.h"
#include "options/options_dialog.h"
#include "screens/normal_lock_screen.h"
#include "screens/ready_window.h"
#include "screens/saver_lock_screen.h"
#include "settings/module1_slots.h"
#include "settings/more_options_dialog.h"
#include "startup/startup.h"

namespace karvelo {

Program::Program(forms::Backend& backend, std::string commandLine) : engine_(backend) {
    Module1::ResetSlots();
    engine_.setCommandLine(std::move(commandLine));
    // Message boxes carry the program's title; a fault report starts with its name.
    engine_.setTitle("Karvelo 98");
    engine_.setProgramName("karvelo98");
    engine_.registerForm<Form1>("Form1");
    engine_.registerForm<Form2>("Form2");
    engine_.registerForm<Form3>("Form3");
    engine_.registerForm<Form4>("Form4");
    engine_.registerForm<Form5>("Form5");
    // Whatever road ends the program, a lock that has gone must not leave the desktop crippled.
    engine_.atEnd([] {
        Module1::ShowTaskbar();
        Module1::UnblockCtrlAltDel();
    });
}

void Program::start() {
    engine_.start([] { Module1::Main(); });
    // Main has read the line, which may carry a password (an auto-start line): it is not kept.
    engine_.wipeCommandLine();
}

void Program::startResumed(const Module1::AutoStartFields& fields) {
    engine_.start([&fields] { Module1::mainResumed(fields); });
}

void Program::endFromOutside() { engine_.terminate(); }

void Program::endOnSignal(int signo, const char* name) {
    if (!lockScreenShown()) {
        engine_.terminate();
        return;
    }
    // Where nothing would bring the lock back this is an ordinary end after all.
    if (!engine_.terminateLeavingLock()) return;
    leftBySignal_ = signo;
    std::fprintf(stderr,
                 "karvelo98: SIG%s under a lock screen: the lock stays and comes back; a lock ends only with its "
                 "password\n",
                 name ? name : "?");
}

int Program::exitStatus() const {
    if (engine_.endedByFault()) return kExitInternalFault;
    return leftBySignal_ != 0 ? 128 + leftBySignal_ : 0;
}

}  // namespace karvelo
