// The engine's side of the host frame interface (HostFrame.h): composing the running scene into
// a host's pixel buffer, stepping the stage and passing the host's input and foreground changes
// on. The library's function table points here, and the desktop window composes through the
// same call. Main thread only. Depends on the Stage and the Application.
#pragma once

#include <cstdint>

#include "engine/host/HostFrame.h"

namespace eng {

class HostFrame {
public:
    // Draws the running scene now and writes it into `target` (see HostFrame.h); anything but
    // MAKEOVER_OK leaves the buffer untouched and logs one line.
    static std::int32_t compose(const MakeoverPixelBuffer* target);
    // One stage frame of `seconds` (negative or not finite counts as 0); MAKEOVER_ENDED once
    // the application has ended.
    static std::int32_t step(double seconds);
    static void touch(std::int32_t phase, std::int32_t id, float x, float y);
    static void back();
    static void pause();
    static void resume();

    // The word a premultiplied engine pixel (0xAARRGGBB) becomes in an RGBA 8888 buffer on
    // this (little-endian) machine: bytes R, G, B, A.
    [[nodiscard]] static constexpr std::uint32_t rgbaWord(std::uint32_t argb) {
        return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
    }
};

}  // namespace eng
