// A host as small as the phone's: it knows nothing of the game but the library's file and the
// frame interface of HostFrame.h. It dlopens the library, finds the activity's nativeFrameApi,
// starts the game, steps it and has one frame composed into a buffer whose rows are longer than
// the frame (as a window buffer's often are), then writes the frame's rows as raw RGBA bytes.
// A second thread's calls on the way (out of the table's contract) must be refused and change
// nothing.
//   host_probe LIBRARY ASSETS DATA SEED FRAMES OUT
// Exit status: 0 written; 1 the library, its entry or the game failed (said on stderr).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/host/HostFrame.h"

#ifndef MAKEOVER_JNI_PREFIX_TEXT
#error "MAKEOVER_JNI_PREFIX_TEXT must name the activity's JNI prefix"
#endif

namespace {

constexpr std::int32_t kWidth = 768, kHeight = 1024, kPadding = 13;
constexpr std::uint32_t kSentinel = 0x5a5a5a5au;

int fail(const char* what) {
    std::fprintf(stderr, "host_probe: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) return fail("usage: host_probe LIBRARY ASSETS DATA SEED FRAMES OUT");
    // Every symbol at once: a dependency the library does not list fails here.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return fail(dlerror());
    using Entry = std::int64_t (*)(void*, void*);
    auto* entry =
        reinterpret_cast<Entry>(dlsym(library, MAKEOVER_JNI_PREFIX_TEXT "_nativeFrameApi"));
    if (!entry) return fail("no nativeFrameApi in the library");
    const auto* api = reinterpret_cast<const MakeoverFrameApi*>(
        static_cast<std::intptr_t>(entry(nullptr, nullptr)));
    if (!api || api->version != MAKEOVER_FRAME_API_VERSION) return fail("unknown frame table");

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth + kPadding) * kHeight,
                                      kSentinel);
    const MakeoverPixelBuffer buffer{pixels.data(), kWidth, kHeight, kWidth + kPadding,
                                     MAKEOVER_FORMAT_RGBA_8888};
    if (api->compose(&buffer) != MAKEOVER_NOT_STARTED) return fail("composed before a start");

    const MakeoverGameConfig config{argv[2],
                                    argv[3],
                                    kWidth,
                                    kHeight,
                                    static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)),
                                    1};
    if (api->start(&config) != MAKEOVER_OK) return fail("the game did not start");
    // Everything a second thread asks for is refused, stop included: the game goes on here.
    std::int32_t fromOther[3] = {};
    std::thread([&] {
        fromOther[0] = api->step(1.0 / 60.0);
        fromOther[1] = api->compose(&buffer);
        fromOther[2] = api->start(&config);
        api->touch(MAKEOVER_TOUCH_BEGAN, 0, 10, 10);
        api->pause();
        api->stop();
    }).join();
    for (const std::int32_t result : fromOther) {
        if (result != MAKEOVER_WRONG_THREAD) return fail("a second thread's call was not refused");
    }
    if (pixels.front() != kSentinel) return fail("a second thread's compose wrote the buffer");
    const long frames = std::strtol(argv[5], nullptr, 10);
    for (long i = 0; i < frames; ++i) {
        if (api->step(1.0 / 60.0) != MAKEOVER_OK) return fail("the game ended while stepping");
    }
    const MakeoverPixelBuffer halfSize{pixels.data(), kWidth / 2, kHeight, kWidth,
                                       MAKEOVER_FORMAT_RGBA_8888};
    if (api->compose(&halfSize) != MAKEOVER_BAD_ARGUMENT) return fail("took a mis-sized buffer");
    if (pixels.front() != kSentinel) return fail("a refused buffer was written");
    if (api->compose(&buffer) != MAKEOVER_OK) return fail("no frame composed");
    api->stop();

    std::FILE* out = std::fopen(argv[6], "wb");
    if (!out) return fail("cannot write the frame");
    bool written = true;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        const std::uint32_t* row =
            pixels.data() + static_cast<std::size_t>(y) * (kWidth + kPadding);
        for (std::int32_t x = kWidth; x < kWidth + kPadding; ++x) {
            if (row[x] != kSentinel) return fail("the frame spilled past its rows");
        }
        written = written && std::fwrite(row, 4, kWidth, out) == static_cast<std::size_t>(kWidth);
    }
    written = std::fclose(out) == 0 && written;
    // The library stays loaded, as in the app's process: the game's process-wide objects live
    // in its data until the end.
    return written ? 0 : fail("cannot write the frame");
}
