// The engine's side of the host frame interface (HostFrame.h): composing the running scene into
// a host's pixel buffer, stepping the stage and passing the host's input and foreground changes
// on. The library's function table points here. The frame takes the route the desktop window's
// takes: the stage draws it once and hands it to a frame sink, here a copy into the host's
// buffer. Main thread only. Depends on the Stage, the Application and the frame sinks.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/host/HostFrame.h"

namespace eng {

// The one thread a host may drive the game from: the thread that started it, until it stops
// it. The frame table asks before each call, so that a host calling from a second thread (out
// of contract) gets MAKEOVER_WRONG_THREAD instead of two threads in the game at once; asking
// costs one atomic read. Thread-safe.
class HostThread {
public:
    // The calling thread takes the game when no thread holds it; false when another one does.
    [[nodiscard]] bool claim();
    // The calling thread holds the game.
    [[nodiscard]] bool isHolder() const {
        return m_holder.load(std::memory_order_acquire) == std::this_thread::get_id();
    }
    // No thread holds the game (none started it, or it was stopped).
    [[nodiscard]] bool isFree() const {
        return m_holder.load(std::memory_order_acquire) == std::thread::id();
    }
    // The holder lets the game go, once nothing of it runs any more.
    void release();
    // True for the first refused call since the game was taken (the one worth a log line).
    [[nodiscard]] bool firstRefusal() { return !m_refused.exchange(true); }

private:
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);
    std::atomic<std::thread::id> m_holder{};
    std::atomic<bool> m_refused{false};
};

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
