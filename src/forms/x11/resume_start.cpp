/*
 * Starts the program either plainly or with the password, marquee and mode from a handed-over
 * resume record. The record is freed before the program starts, and the password text is wiped
 * afterwards.
 */
#include "forms/x11/resume_start.h"

#include <string>

#include "lock/wipe_text.h"

namespace forms::x11 {

void startProgram(karvelo::Program& program, ResumeRecord* resume) {
    if (!resume) {
        program.start();
        return;
    }
    const lock::LockRecord record = resume->lock.record();
    karvelo::Module1::AutoStartFields fields{std::string(record.password, record.passwordLength),
                                             std::string(record.marquee, record.marqueeLength),
                                             std::string(1, record.mode)};
    freeResumeRecord(*resume);
    program.startResumed(fields);
    lock::wipeText(fields.password);
}

}  // namespace forms::x11
