// The game as the host activity runs it from the native library: the services of a phone run
// (the store and writable files in the app's data folder, the assets, HTTP, the platform),
// the host bridge over the VM that loaded the library (the desktop stand-in when none did),
// and the application itself. It fills the start and stop entries of the host frame table;
// the rest is the engine's HostFrame. Main (render) thread only.
// Depends on the engine, the JNI host and the game's entry point.
#pragma once

#include <cstdint>

#include "engine/host/HostFrame.h"

namespace native {

class NativeGame {
public:
    static std::int32_t start(const MakeoverGameConfig* config);
    static void stop();
    [[nodiscard]] static bool isRunning();

    // The table the host reaches through the activity's nativeFrameApi().
    [[nodiscard]] static const MakeoverFrameApi& api();
};

}  // namespace native
