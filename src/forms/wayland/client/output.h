#pragma once
// One output as the compositor describes it: its mode, scale and transform, its name, and its
// size in the compositor's logical pixels (from xdg-output where offered, else worked out).
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <string>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace forms::wayland {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The logical size of an output from its mode, integer scale and transform (where the
// compositor gives no xdg-output): a quarter turn swaps the sides.
PixelSize logicalSizeOf(PixelSize mode, int scale, std::int32_t transform);

class Output {
public:
    Output(wl_registry* registry, std::uint32_t globalName, std::uint32_t version);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::uint32_t globalName() const { return globalName_; }
    wl_output* proxy() const { return output_; }
    // Asks the compositor for the output's logical place and size as well.
    void describeWith(zxdg_output_manager_v1* manager);

    bool ready() const { return ready_; }
    // After a round trip: an output too old to say when its description is complete (version
    // 1, without done) counts as described.
    void settleWithoutDone();
    int scale() const { return scale_; }
    const std::string& name() const { return name_; }
    PixelSize logicalSize() const;

    // Every complete description (the compositor's done).
    std::function<void(Output&)> done;

private:
    static const wl_output_listener kListener;
    void onDone();

    std::uint32_t globalName_;
    std::uint32_t version_;
    wl_output* output_ = nullptr;
    zxdg_output_v1* xdgOutput_ = nullptr;
    bool ready_ = false;
    int scale_ = 1;
    std::int32_t transform_ = WL_OUTPUT_TRANSFORM_NORMAL;
    PixelSize mode_;
    PixelSize logical_;  // from xdg-output; 0 when not told
    std::string name_;

    friend struct OutputEvents;
};

}  // namespace forms::wayland
