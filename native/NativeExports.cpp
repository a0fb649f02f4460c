// The library's entries the JVM finds by name: JNI_OnLoad (and JNI_OnLoad_makeover, its name
// when the library is linked into the program rather than loaded from a file), which remembers
// the VM and the activity's class loader, the activity's two native callbacks, which reach the
// game's handlers by name, and nativeFrameApi(), which hands the host the frame table of
// HostFrame.h (the frame path for Java alone is JavaFrame.cpp). Their JNI names follow
// AppActivityClassName: the build mangles the class path the JNI way
// (com/maker/App_Activity -> Java_com_maker_App_1Activity) into MAKEOVER_JNI_PREFIX. The
// version script exports these names and nothing else.
#include <jni.h>

#include <cstdint>

#include "engine/host/NativeCallbacks.hpp"
#include "engine/host/jni/JniHost.hpp"
#include "game/app/AdmobHelper.hpp"
#include "native/NativeGame.hpp"

#ifndef MAKEOVER_JNI_PREFIX
#error "MAKEOVER_JNI_PREFIX must be set by the build (from AppActivityClassName)"
#endif

#define MAKEOVER_NATIVE_JOIN2(prefix, name) prefix##_##name
#define MAKEOVER_NATIVE_JOIN(prefix, name) MAKEOVER_NATIVE_JOIN2(prefix, name)
#define MAKEOVER_NATIVE_NAME(name) MAKEOVER_NATIVE_JOIN(MAKEOVER_JNI_PREFIX, name)

namespace {

jint onLoad(JavaVM* vm, jint version) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    // A class loader that sees the app's classes is only at hand on the loading thread.
    (void)eng::JniHost::rememberVm(vm, static_cast<JNIEnv*>(env), game::AppActivityClassName);
    return version;
}

}  // namespace

extern "C" {

// 1.6 is what Android's VM offers; a library linked into the program must ask for 1.8.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return onLoad(vm, JNI_VERSION_1_6);
}

JNIEXPORT jint JNICALL JNI_OnLoad_makeover(JavaVM* vm, void* /*reserved*/) {
    return onLoad(vm, JNI_VERSION_1_8);
}

// "myCppFunction": the host's rewarded video was watched to its end.
JNIEXPORT void JNICALL MAKEOVER_NATIVE_NAME(myCppFunction)(JNIEnv* /*env*/, jclass /*cls*/) {
    (void)eng::NativeCallbacks::invokeFromHost(game::kRewardCallback);
}

// "myInternetMessage".
JNIEXPORT void JNICALL MAKEOVER_NATIVE_NAME(myInternetMessage)(JNIEnv* /*env*/, jclass /*cls*/) {
    (void)eng::NativeCallbacks::invokeFromHost(game::kInternetMessageCallback);
}

// Touches neither argument: the host's native glue may call it with null ones.
JNIEXPORT jlong JNICALL MAKEOVER_NATIVE_NAME(nativeFrameApi)(JNIEnv* /*env*/, jclass /*cls*/) {
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(&native::NativeGame::api()));
}

}  // extern "C"
