#pragma once
// Keeps what the process holds (the password above all) inside it. Called first thing by the
// launcher (so the program module it loads too) and by the guard, before either reads anything
// secret:
//   - no core file: RLIMIT_CORE 0 (hard as well, and inherited by what the process starts);
//   - not dumpable: the kernel writes no core even through a core-pattern handler (which the
//     limit alone does not stop), and another process of the same user can neither read the
//     process's memory (/proc/PID/mem, ptrace) nor its environment; only root can.
// Exec makes a process dumpable again, so each binary asks for itself.
// Plain C: in the launcher, the program and the guard.
#include <sys/prctl.h>
#include <sys/resource.h>

namespace forms::x11 {

inline void keepSecretsInProcess() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace forms::x11
