#pragma once
// The Wayland side's descriptors and alarms on the toolkit's loop, where the x11 backend runs
// the program (hybrid_run.h).
#include <functional>
#include <map>

#include "forms/wayland/event_loop.h"

namespace forms::wayland {

class FltkLoop final : public Loop {
public:
    ~FltkLoop() override;
    void watch(int fd, std::function<void()> onReadable) override;
    void unwatch(int fd) override;

private:
    static void onReadable(int fd, void* data);
    std::map<int, std::function<void()>> watchers_;
};

}  // namespace forms::wayland
