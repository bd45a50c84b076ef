#pragma once
// What the guard's own lock shows on every output: a plain ground, one line asking for the
// password, a box with a mark for each character typed (never the characters), and a line
// saying a check waits or the password was wrong. Its text is cairo's built-in face: no font
// is looked for or loaded.
#include <cstddef>
#include <cstdint>

#include "forms/wayland/draw/scene.h"

namespace forms::wayland {

struct PromptState {
    enum class Status { Asking, Waiting, Wrong };
    std::size_t marks = 0;  // characters typed
    Status status = Status::Asking;
};

class PromptScene final : public Scene {
public:
    // The ground's colour (0xRRGGBB): the tests know the guard's own lock by it.
    static constexpr unsigned kGround = 0x303030;

    explicit PromptScene(const PromptState& state) : state_(state) {}
    void paint(cairo_t* cr, const Rect& area, PixelSize size) override;
    std::uint32_t groundColour() const override { return kGround; }

private:
    const PromptState& state_;
};

}  // namespace forms::wayland
