// The game as the host activity runs it from the native library: the services of a phone run
// (the store and writable files in the app's data folder, the assets, HTTP, the platform),
// the host bridge over the VM that loaded the library and the sound through the activity's
// methods (without a VM, the desktop stand-in and the silent headless audio), and the
// application itself. It fills the start and stop entries of the host frame table; the rest is
// the engine's HostFrame. Main (render) thread only: the thread that starts the game is the only
// one whose calls reach it until it stops it (a call from another is refused,
// MAKEOVER_WRONG_THREAD, at the cost of one atomic read).
// Depends on the engine, the JNI host and the game's entry point.
#pragma once

#include <cstdint>

#include "engine/host/HostFrame.h"

namespace native {

class NativeGame {
public:
    // The calling thread becomes the game's; refused when another thread holds it.
    static std::int32_t start(const MakeoverGameConfig* config);
    // Ends the game and lets its thread go; nothing from another thread.
    static void stop();
    // A game runs, and the calling thread is the one it runs on.
    [[nodiscard]] static bool isRunning();
    // MAKEOVER_OK when a call from this thread reaches a running game; else
    // MAKEOVER_NOT_STARTED or MAKEOVER_WRONG_THREAD, as the table's functions would answer.
    [[nodiscard]] static std::int32_t status();

    // The table the host reaches through the activity's nativeFrameApi().
    [[nodiscard]] static const MakeoverFrameApi& api();

private:
    static std::int32_t startOnThisThread(const MakeoverGameConfig* config);
    static void tearDown();
};

}  // namespace native
