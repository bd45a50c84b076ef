#include "forms/wayland/hybrid_run.h"

namespace forms::wayland {

std::optional<int> runHybridIfXAnswers(Connection&, forms::x11::SignalPipe&, const WaylandStart&) {
    return std::nullopt;  // WIP
}

}  // namespace forms::wayland
