#pragma once
// A private pair passed on a socket: once a process is private (its memory unreadable to
// others), it makes a new pair and passes one end on the socket it was started with, which a
// copy taken before may read; what is secret goes on the new pair alone. Used between the
// launcher and the guard both ways, and between the guard and its last resort. Plain C.
#include <sys/types.h>

namespace forms::x11::guard {

// The end of a pair process `maker` made and passed on `socket` (a kPrivate word carrying one
// descriptor, sent by that process: guard_protocol.h), waited for up to waitMs; -1 when none
// came in time or the socket ended.
int receivePrivatePair(int socket, pid_t maker, int waitMs);

}  // namespace forms::x11::guard
