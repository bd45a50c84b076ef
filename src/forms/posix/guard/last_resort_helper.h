#pragma once
// The session lock guard's side of its last resort (last_resort_word.h): the helper started
// beside the guard with the held lock, and its one word read back. Plain C library calls only:
// it is built into the guard, which links no C++ runtime.
#include <sys/types.h>

#include "lock/held_lock.h"

namespace forms::guard {

class LastResortHelper {
public:
    LastResortHelper() = default;
    // A helper still running is left running: it holds the session and takes the password
    // without the guard.
    ~LastResortHelper();
    LastResortHelper(const LastResortHelper&) = delete;
    LastResortHelper& operator=(const LastResortHelper&) = delete;

    // Starts the helper with the lock in secret; false when it could not be started.
    bool start(const lock::HeldLock& secret);
    bool running() const { return socket_ >= 0; }
    // Readable once the helper has said its word or ended (-1: none runs).
    int fd() const { return socket_; }
    // Its word; 0 while it has said nothing and lives; -1 once it ended without one.
    int read();
    // The helper is no longer listened to (it has said its word or ended). One that said its
    // word is waited for (it ends right after; ended if it does not): none is left behind.
    void forget();

private:
    pid_t pid_ = -1;
    int socket_ = -1;
};

}  // namespace forms::guard
