#include "forms/x11/session/server_word.h"

#include <X11/extensions/Xrandr.h>

#include <cstring>

namespace forms::x11 {

ServerWord readServerWord(Display* display) {
    ServerWord word;
    int opcode = 0, event = 0, error = 0;
    word.xwaylandExtension = XQueryExtension(display, "XWAYLAND", &opcode, &event, &error);
    word.vendor = ServerVendor(display);
    // XWayland before 23.1 has no extension of its own to show, but names every output it
    // makes for the compositor's XWAYLAND<n>; no other X server does. Asked only of a RandR
    // that answers without probing the outputs (1.3), as every XWayland's does.
    int major = 0, minor = 0;
    if (!word.xwaylandExtension && XRRQueryExtension(display, &event, &error) &&
        XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 3))) {
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display))) {
            if (resources->noutput > 0) {
                if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[0])) {
                    word.xwaylandOutputs = output->name && std::strncmp(output->name, "XWAYLAND", 8) == 0;
                    XRRFreeOutputInfo(output);
                }
            }
            XRRFreeScreenResources(resources);
        }
    }
    return word;
}

}  // namespace forms::x11
