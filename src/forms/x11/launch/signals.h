#pragma once
// Termination signals (SIGTERM, SIGINT, SIGHUP) as an event of the loop: the handler only
// writes to a pipe, and the loop ends the program (Program::endOnSignal: under a lock screen
// the lock stays).
namespace forms::x11 {

class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Becomes readable when a signal came.
    int fd() const { return readFd_; }
    // Empties the pipe; returns the number of the last signal that had come, 0 when none had.
    int drain();

private:
    int readFd_ = -1;
};

}  // namespace forms::x11
