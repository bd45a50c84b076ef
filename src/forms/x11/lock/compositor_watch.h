#pragma once
// Tells when a compositing manager starts on a screen while the lock holds its overlay: it
// takes the screen's _NET_WM_CM_Sn selection, or (one that does not announce itself) shapes
// the overlay's input away. From then on it paints over whatever is inside the overlay, so
// the lock moves its windows to the root (see lock_layer.h).
#include <X11/Xlib.h>

namespace forms::x11 {

class CompositorWatch {
public:
    explicit CompositorWatch(Display* display);

    // Hears of a compositor coming to the screen whose overlay the lock holds.
    void watch(int screen, Window overlay);
    void unwatch(int screen, Window overlay);
    // The screen a compositor has just come to, or -1 when the event says nothing of one.
    int cameTo(const XEvent& event) const;

private:
    Display* display_;
    int fixesEvents_ = -1;
    int shapeEvents_ = -1;
};

}  // namespace forms::x11
