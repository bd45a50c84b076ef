#pragma once
// --daemonize (-f): the command returns once the lock holds, and the lock goes on detached,
// in a session of its own. What idle tools expect of a locker they start before sleep
// (swayidle -w waits for the command to return). Plain C, in the launcher alone.
namespace forms::x11 {

struct LockHeldSignal;

// Takes the switch when it comes first on the command line: argv loses it (argc one less).
bool takeDaemonizeSwitch(int& argc, char** argv);

// Forks. The parent waits, and returns only here as the command's status: 0 once the child
// tells that the lock holds, else the child's own status when it ends first (a refused lock,
// an error); it first runs dropSecrets(secrets), to wipe its copy of the line, and closes its
// copy of the sleep descriptor. The child returns -1 from here with held.detachedParent set to
// its end of a socket pair with the parent (close-on-exec) and goes on as the program.
int detachUntilLockHeld(LockHeldSignal& held, void (*dropSecrets)(void*), void* secrets);

}  // namespace forms::x11
