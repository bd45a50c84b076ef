#pragma once
// Whether the keys typed reach the lock at all, seen from the keys themselves. A grab of the
// core keyboard (the lock's own, or the focus without protection) is not the only way to the
// keys: another client may grab a slave keyboard through XInput2 (XIGrabDevice takes it off its
// master, so the lock's core grab hears nothing of it), or hold a passive grab (XGrabKey on
// the root) that the lock's probe of active grabs never sees. Neither is refused, nor told.
//
// So while a lock screen is up the lock listens to the server's raw key presses (XInput 2.1:
// every key of every keyboard, delivered to the root whoever holds what), and after each one
// asks whether the same key, at the same server time, came to it as an ordinary key: the
// server sends the raw press first, so after one round trip the ordinary press is in the
// queue or was read already. A press that never came is another program's: what is typed goes
// there, and the lock screen asks for no password (the warning line) until a key comes to the
// lock again.
#include <X11/Xlib.h>

namespace forms::x11 {

class KeyDelivery {
public:
    explicit KeyDelivery(Display* display);

    // Listens while a lock screen is up, not otherwise.
    void watch(bool lockUp);
    // Every event, before the toolkit: ordinary key presses are noted (false), raw ones
    // answered (true: the lock's alone). judge: whether a key's way is judged now (not while
    // another sign says the keyboard is another's); forget: what was judged no longer stands.
    bool onEvent(const XEvent& event, bool judge, bool forget);
    // The last key typed did not come to the lock.
    bool missed() const { return missed_; }

private:
    bool cameToUs(unsigned keycode, Time time) const;
    // A key the server's keyboard extension acts on itself (breaking grabs, switching the
    // virtual terminal, ending the server): it comes to no client, the lock included.
    bool serverAction(unsigned keycode) const;

    Display* display_;
    int opcode_ = -1;  // XInput's major opcode; -1: no XInput 2.1, nothing is watched
    bool watching_ = false;
    bool missed_ = false;
    // The last ordinary presses this client had, by keycode and server time.
    struct Press {
        unsigned keycode = 0;
        Time time = 0;
    };
    Press recent_[16];
    unsigned next_ = 0;
};

}  // namespace forms::x11
