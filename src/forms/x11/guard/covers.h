#pragma once
// The guard's covers: one black override-redirect window on every screen of the display.
// While the program lives and a lock screen is up, each stands directly below the program's
// lock windows in their parent (the lock layer), so that the moment those windows go with a
// dying program the guard's cover is what the screen shows. A screen the program shows no lock
// window on gets its cover on top of that screen's lock layer. Each cover is the size of its
// screen's root and grows with it at once (a compositor keeps a picture of every mapped window:
// one far larger than the screen would cost the server that much memory).
#include <X11/Xlib.h>

#include "forms/x11/shared/cover_window.h"
#include "forms/x11/shared/lock_limits.h"
#include "forms/x11/shared/lock_layer.h"

namespace forms::x11::guard {

class Covers {
public:
    explicit Covers(Display* display);
    ~Covers();
    Covers(const Covers&) = delete;
    Covers& operator=(const Covers&) = delete;

    // Puts the covers below the program's lock windows (those ids, any screens) and maps them.
    void placeBelow(const Window* windows, unsigned count);
    // Unmaps every cover and lets the lock layers go.
    void hide();
    // The program is gone: the covers stand on top of their parents and are kept there.
    void holdOnTop(bool on);
    bool shown() const { return shown_; }
    // Where the keyboard and pointer are grabbed while the guard holds them: an input-only
    // window over the default screen's cover, mapped by this call if it is not.
    Window grabWindow();
    // The default screen's cover, on top, with its exposures reported: where the guard's own
    // password prompt is drawn.
    Window promptWindow();
    // Whether an event tells that the anchor went unviewable (the guard's grabs ended with it).
    bool anchorUnmapped(const XEvent& event) const;
    // Whether an event tells that a keyboard grab on the anchor ended while it stays viewable:
    // the server broke it (an XKB Ungrab action, the XF86Ungrab key under grab:break_actions).
    bool anchorGrabEnded(const XEvent& event) const;
    // An event about a cover or its parent: undoes what another client did to a cover.
    void onEvent(const XEvent& event);

private:
    struct ScreenCover {
        Window window = 0;
        Window parent = 0;
        LockLayer layer;  // overlay: the overlay window is held
        Extent root;      // the root's size
        long extraMask = 0;  // events asked of the cover beyond the usual
    };

    void ensureWindow(int screen, Window parent);
    void holdOverlay(int screen);
    void acquireLayer(int screen);
    int screenOfCover(Window window) const;
    void raiseAll();
    void selectOnParent(int screen);
    void rootResized(int screen, unsigned width, unsigned height);

    Display* display_;
    int screens_;
    ScreenCover covers_[kMaxScreens];
    Window anchor_ = 0;
    bool shown_ = false;
    bool onTop_ = false;
};

}  // namespace forms::x11::guard
