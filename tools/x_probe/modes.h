#pragma once
// The modes of karvelo_x_probe, one concern a file; main.cpp lists them with their usage.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "probe.h"

namespace xprobe {

// queries.cpp
int modeLocked(Display*, Args&);
int modeCovered(Display*, Args&);
int modeCovers(Display*, Args&);
int modeKeyboardFree(Display*, Args&);
int modePointerFree(Display*, Args&);
int modeGrabProbe(Display*, Args&);
int modeMapped(Display*, Args&);
int modeAbove(Display*, Args&);
int modeFocusIn(Display*, Args&);
int modeTakeFocus(Display*, Args&);
int modeFind(Display*, Args&);
int modeLockWindows(Display*, Args&);
// holders.cpp
int modeHoldKeyboard(Display*, Args&);
int modeHoldPointer(Display*, Args&);
// windows.cpp
int modeWindow(Display*, Args&);
int modePanel(Display*, Args&);
int modePanelChurn(Display*, Args&);
// watch_cover.cpp
int modeWatchCover(Display*, Args&);
// desktop.cpp
int modeDesktop(Display*, Args&);
// sampler.cpp
int modeSample(Display*, Args&);
// attacks.cpp
int modeAttack(Display*, Args&);
int modeRaiseFlood(Display*, Args&);
int modeKillClient(Display*, Args&);
// selections.cpp
int modeSelection(Display*, Args&);
// regrab.cpp
int modeRegrab(Display*, Args&);
// cmdline_watch.cpp
int modeWatchCmdline(Display*, Args&);
// defence_checks.cpp
int modeGrabWatch(Display*, Args&);
int modeOfferSelection(Display*, Args&);
int modeLockControls(Display*, Args&);
int modeOverlay(Display*, Args&);
int modeCompositor(Display*, Args&);
int modeShows(Display*, Args&);
// round_trips.cpp
int modeRoundTrips(Display*, Args&);
// synthetic.cpp
int modeSynthetic(Display*, Args&);
// send_keys.cpp
int modeSendKeys(Display*, Args&);
// socket_flood.cpp
int modeSocketFlood(Display*, Args&);
// lock_time.cpp
int modeLockTime(Display*, Args&);
// focus_thief.cpp
int modeFocusThief(Display*, Args&);
// grab_break.cpp
int modeBreakGrab(Display*, Args&);
// read_memory.cpp
int modeReadMemory(Display*, Args&);
int modeStealSecrets(Display*, Args&);
int modeStealKeys(Display*, Args&);
// Every AF_UNIX SOCK_SEQPACKET socket the process holds, copied into this one (pidfd_getfd).
std::vector<int> takeSockets(long pid);
// Copies of text in the memory of a process whose maps and mem files are open (read from the
// start of the maps again); -1 when nothing could be read.
long copiesThrough(int mapsFd, int memFd, const std::string& text);

// xtest_burst.cpp
int modeXtestBurst(Display*, Args&);

}  // namespace xprobe
