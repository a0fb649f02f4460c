// The cost of a frame handed to a host in Java alone (the activity's nativeCompose into a
// direct ByteBuffer) against the C table's compose into the same memory, in one run: the
// library dlopened as a phone's host loads it, a JVM of this process for the JNI environment
// and the buffer. Each size is a phone's and a tablet's; "moving" steps the title's animation
// before each frame, "still" composes a frame that did not change (the copy and the checks
// alone). The difference is the JNI entry's own work: the buffer's checks and one Java call.
#include <benchmark/benchmark.h>

#if defined(MAKEOVER_BENCH_NATIVE_LIBRARY)

#include <dlfcn.h>
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/host/HostFrame.h"

namespace {

using ComposeEntry = jint (*)(JNIEnv*, jclass, jobject, jint, jint, jint, jint);

struct Library {
    const MakeoverFrameApi* api = nullptr;
    ComposeEntry compose = nullptr;
    JNIEnv* env = nullptr;
};

const Library& library() {
    static const Library lib = [] {
        Library l;
        void* handle = dlopen(MAKEOVER_BENCH_NATIVE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return l;
        using TableEntry = jlong (*)(JNIEnv*, jclass);
        auto* table = reinterpret_cast<TableEntry>(
            dlsym(handle, MAKEOVER_BENCH_JNI_PREFIX "_nativeFrameApi"));
        l.compose = reinterpret_cast<ComposeEntry>(
            dlsym(handle, MAKEOVER_BENCH_JNI_PREFIX "_nativeCompose"));
        if (!table || !l.compose) return l;
        l.api = reinterpret_cast<const MakeoverFrameApi*>(
            static_cast<std::intptr_t>(table(nullptr, nullptr)));
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        JavaVM* vm = nullptr;
        void* env = nullptr;
        if (JNI_CreateJavaVM(&vm, &env, &args) != JNI_OK) l.api = nullptr;
        l.env = static_cast<JNIEnv*>(env);
        return l;
    }();
    return lib;
}

enum class Path { CTable, ByteBuffer };

void frames(benchmark::State& state, Path path, bool moving) {
    const Library& lib = library();
    if (!lib.api || !lib.env) {
        state.SkipWithError("the library or the JVM did not load");
        return;
    }
    const auto w = static_cast<std::int32_t>(state.range(0));
    const auto h = static_cast<std::int32_t>(state.range(1));
    const std::string data = "/tmp/makeover-bench-java-frame-" + std::to_string(w);
    const MakeoverGameConfig config{MAKEOVER_BENCH_ASSETS, data.c_str(), w, h, 7, 1};
    if (lib.api->start(&config) != MAKEOVER_OK) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Past the title's loading bar: its animation runs on.
    for (int i = 0; i < 520; ++i) (void)lib.api->step(1.0 / 60.0);
    const std::int32_t stride = w + 16;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride) * h);
    const MakeoverPixelBuffer target{pixels.data(), w, h, stride, MAKEOVER_FORMAT_RGBA_8888};
    jobject buffer =
        lib.env->NewDirectByteBuffer(pixels.data(), static_cast<jlong>(pixels.size() * 4));
    for (auto _ : state) {
        if (moving) (void)lib.api->step(1.0 / 60.0);
        const std::int32_t result =
            path == Path::CTable
                ? lib.api->compose(&target)
                : lib.compose(lib.env, nullptr, buffer, w, h, stride, MAKEOVER_FORMAT_RGBA_8888);
        if (result != MAKEOVER_OK) state.SkipWithError("a frame was refused");
        benchmark::DoNotOptimize(pixels.data());
    }
    lib.env->DeleteLocalRef(buffer);
    lib.api->stop();
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({768, 1024})->Args({1536, 2048})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK_CAPTURE(frames, moving_ctable, Path::CTable, true)->Apply(sizes);
BENCHMARK_CAPTURE(frames, moving_bytebuffer, Path::ByteBuffer, true)->Apply(sizes);
BENCHMARK_CAPTURE(frames, still_ctable, Path::CTable, false)->Apply(sizes);
BENCHMARK_CAPTURE(frames, still_bytebuffer, Path::ByteBuffer, false)->Apply(sizes);

}  // namespace

#else

namespace {
void frames(benchmark::State& state) { state.SkipWithError("no native library in this build"); }
BENCHMARK(frames);
}  // namespace

#endif
