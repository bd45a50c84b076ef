#pragma once
// The command lines that hand the program something on an inherited descriptor instead of in
// its arguments, where anyone listing processes could read it:
//   karvelo98 --auto-start-fd N            the auto-start line, read from descriptor N
//   karvelo98 --resume-fd N --guard-fd M   a lock restarted by its guard (resume_record.h),
//                                          joining the guard already running on socket M
// Plain C: these run in the launcher before the C++ runtime is loaded.
namespace forms::x11 {

struct ResumeRecord;

struct DescriptorArguments {
    int autoStartFd = -1;
    int resumeFd = -1;
    int guardFd = -1;
};

// Recognises exactly the two forms above (N and M decimal descriptors); anything else is an
// ordinary command line and leaves out as it was.
bool parseDescriptorArguments(int argc, char** argv, DescriptorArguments& out);

// Reads one line from fd: up to the end of the file or the first newline, which (with a
// carriage return before it) is not part of it. Returns a malloc'd string, or nullptr when the
// descriptor could not be read.
char* readLineFromDescriptor(int fd);

// Closes a descriptor that was read; a standard one is pointed at /dev/null instead, so that
// nothing opened later takes its number.
void retireDescriptor(int fd);

// The launcher's first step: the command line the program is to read (malloc'd into
// commandLine), from the arguments (the password then blanked from the visible ones), from
// the auto-start descriptor, or empty with resume filled in from the resume descriptor.
// false after saying on stderr that a descriptor could not be read.
bool takeCommandLine(int argc, char** argv, DescriptorArguments& fromFd, ResumeRecord& resume, char*& commandLine);

}  // namespace forms::x11
