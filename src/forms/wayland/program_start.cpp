/*
 * Starts the program from a lock a guard handed back, rebuilt from its record, or else from the
 * command line.
 */
#include "forms/wayland/program_start.h"

#include <string>

#include "forms/x11/shared/resume_record.h"
#include "lock/wipe_text.h"

namespace forms::wayland {

void startProgram(karvelo::Program& program, const WaylandStart& start) {
    if (const forms::x11::ResumeRecord* resume = start.resume) {
        const lock::LockRecord record = resume->lock.record();
        // The record's texts are taken by their lengths, not up to a terminator; the mode becomes
        // a one-character string.
        karvelo::Module1::AutoStartFields fields{std::string(record.password, record.passwordLength),
                                                 std::string(record.marquee, record.marqueeLength),
                                                 std::string(1, record.mode)};
        program.startResumed(fields);
        // This copy of the password is wiped once the program has started with it.
        lock::wipeText(fields.password);
    } else {
        program.start();
    }
}

}  // namespace forms::wayland
