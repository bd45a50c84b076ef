#pragma once
// Rectangles in pixels: where controls lie and what has to be drawn again.
#include <algorithm>

namespace forms::wayland {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Rect&) const = default;
    // The smallest rectangle holding both (an empty one adds nothing).
    Rect united(const Rect& o) const {
        if (o.empty()) return *this;
        if (empty()) return o;
        const int left = std::min(x, o.x), top = std::min(y, o.y);
        const int right = std::max(x + w, o.x + o.w), bottom = std::max(y + h, o.y + o.h);
        return {left, top, right - left, bottom - top};
    }
    Rect intersected(const Rect& o) const {
        const int left = std::max(x, o.x), top = std::max(y, o.y);
        const int right = std::min(x + w, o.x + o.w), bottom = std::min(y + h, o.y + o.h);
        if (right <= left || bottom <= top) return {};
        return {left, top, right - left, bottom - top};
    }
    bool contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    Rect scaled(int s) const { return {x * s, y * s, w * s, h * s}; }
};

}  // namespace forms::wayland
