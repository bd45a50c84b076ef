#pragma once
// The command lines that hand the program something on an inherited descriptor instead of in
// its arguments, where anyone listing processes could read it:
//   karvelo98 --auto-start-fd N   the auto-start line, read from descriptor N
//   karvelo98 --guard-fd M        a lock restarted by its guard, joining the guard already
//                                 running on socket M: the lock comes on a private pair once
//                                 this process is private (resume_record.h)
// Plain C: these run in the launcher before the C++ runtime is loaded.
#include "forms/x11/shared/lock_limits.h"

namespace forms::x11 {

struct ResumeRecord;

struct DescriptorArguments {
    int autoStartFd = -1;
    int guardFd = -1;
};

// Recognises exactly the two forms above (N and M decimal descriptors); false, out left as it
// was, for anything else.
bool parseDescriptorArguments(int argc, char** argv, DescriptorArguments& out);

// Whether the command line starts with one of the forms' options: one that is not exactly a
// form above is refused, not read as an ordinary command line (which opens the options dialog).
bool asksForDescriptor(int argc, char** argv);

// The longest auto-start line taken from a descriptor: its three fields (password, marquee,
// mode) each as long as a lock's text may be, and their backslashes. A source that gives more
// without an end of line (/dev/zero) is refused there, not read until memory runs out.
inline constexpr unsigned kMaxDescriptorLine = 3 * kMaxLockText + 3;
// How long the line may take to come: a descriptor that never ends it (a pipe left open) is
// refused then, instead of a start that waits for ever with nothing on screen.
inline constexpr int kDescriptorLineWaitMs = 5000;

enum class LineFault { None, Unreadable, TooLong, NoEndInTime, HoldsNul };

// Reads one line from fd: up to the end of the file or the first newline, which (with a
// carriage return before it) is not part of it, within waitMs. Returns a malloc'd string, or
// nullptr with the reason in fault (errno kept for Unreadable).
char* readLineFromDescriptor(int fd, LineFault& fault, int waitMs = kDescriptorLineWaitMs);

// Closes a descriptor that was read; a standard one is pointed at /dev/null instead, so that
// nothing opened later takes its number.
void retireDescriptor(int fd);

// How long a restarted program waits for its lock from the guard.
inline constexpr int kResumeWaitMs = 5000;

// A restarted program's lock: on a new pair made now (this process is private), whose other end
// goes to the guard (the maker of guardFd, this process's parent) with kPrivate; the lock comes
// on it. guardFd is then that pair's end, the old socket closed. False when any of it fails.
bool takeResumeFromGuard(int& guardFd, ResumeRecord& resume);

// The launcher's first step, once the process is private: the command line the program is to
// read (malloc'd into commandLine), from the arguments (the password then blanked from the
// visible ones), from the auto-start descriptor, or empty with resume filled in by the guard.
// false after saying on stderr what could not be read.
bool takeCommandLine(int argc, char** argv, DescriptorArguments& fromFd, ResumeRecord& resume, char*& commandLine);

}  // namespace forms::x11
