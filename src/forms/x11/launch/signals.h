#pragma once
// Termination signals (SIGTERM, SIGINT, SIGHUP) as an event of the loop: the handler only
// writes to a pipe, and the loop ends the program as every other end does.
namespace forms::x11 {

class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Becomes readable when a signal came.
    int fd() const { return readFd_; }
    // Empties the pipe; returns whether a signal had come.
    bool drain();

private:
    int readFd_ = -1;
};

}  // namespace forms::x11
