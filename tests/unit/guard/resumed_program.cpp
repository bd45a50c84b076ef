// Stands in for a program its guard restarts: takes the lock the guard hands over as the real
// launcher does (a private pair passed on the socket the guard started it with, the record on
// that pair alone), writes the record into the file its second argument names, and exits
// before any lock comes up: a restart that fails.
// Usage: resumed_program GUARD_FD FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "forms/x11/launch/descriptor_arguments.h"
#include "forms/x11/shared/resume_record.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int guardFd = std::atoi(argv[1]);
    forms::x11::ResumeRecord resume;
    if (!forms::x11::takeResumeFromGuard(guardFd, resume)) return 3;
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return 4;
    const auto size = static_cast<ssize_t>(resume.lock.encodedSize());
    const bool written = write(out, resume.lock.encoded(), resume.lock.encodedSize()) == size;
    close(out);
    forms::x11::freeResumeRecord(resume);
    return written ? 0 : 5;
}
