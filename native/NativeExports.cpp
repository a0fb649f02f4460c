// The library's one entry of its own: the activity's native method nativeFrameApi(), which
// hands the host the frame table of HostFrame.h. Its JNI name follows AppActivityClassName
// (MAKEOVER_JNI_PREFIX, as in engine/host/jni/JniExports.cpp, whose entries the library
// carries too). The version script exports these names and nothing else.
#include <jni.h>

#include <cstdint>

#include "native/NativeGame.hpp"

#ifndef MAKEOVER_JNI_PREFIX
#error "MAKEOVER_JNI_PREFIX must be set by the build (from AppActivityClassName)"
#endif

#define MAKEOVER_NATIVE_JOIN2(prefix, name) prefix##_##name
#define MAKEOVER_NATIVE_JOIN(prefix, name) MAKEOVER_NATIVE_JOIN2(prefix, name)

extern "C" {

// Touches neither argument: the host's native glue may call it with null ones.
JNIEXPORT jlong JNICALL MAKEOVER_NATIVE_JOIN(MAKEOVER_JNI_PREFIX, nativeFrameApi)(JNIEnv* /*env*/,
                                                                                  jclass /*cls*/) {
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(&native::NativeGame::api()));
}

}  // extern "C"
