#pragma once
// One window's place in the tree as the server has it now: its root, its parent and its
// children, bottom to top, the children's list freed with this. Plain Xlib: the guard and the
// launcher use it as well as the program.
#include <X11/Xlib.h>

namespace forms::x11 {

class WindowTree {
public:
    // A window that is gone (or an error) leaves it empty: ok() false, no children.
    WindowTree(Display* display, Window window) {
        ok_ = XQueryTree(display, window, &root_, &parent_, &children_, &count_) != 0;
        if (!ok_) count_ = 0;
    }
    ~WindowTree() {
        if (children_) XFree(children_);
    }
    WindowTree(const WindowTree&) = delete;
    WindowTree& operator=(const WindowTree&) = delete;

    bool ok() const { return ok_; }
    Window root() const { return root_; }
    Window parent() const { return parent_; }
    const Window* begin() const { return children_; }
    const Window* end() const { return children_ ? children_ + count_ : children_; }
    unsigned size() const { return count_; }

private:
    Window root_ = 0;
    Window parent_ = 0;
    Window* children_ = nullptr;
    unsigned count_ = 0;
    bool ok_ = false;
};

}  // namespace forms::x11
