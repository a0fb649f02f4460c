// The functions the JVM finds by name: JNI_OnLoad (and JNI_OnLoad_makeover, its name when the
// library is linked into the program rather than loaded from a file), which remembers the VM
// and the activity's class loader, and the activity's two native callbacks.
//
// The callbacks' symbol names follow from the build setting AppActivityClassName: the build
// mangles the class path the JNI way (com/maker/App_Activity -> Java_com_maker_App_1Activity)
// into MAKEOVER_JNI_PREFIX. Nothing in C++ refers to these functions, so a program or library
// that must export them links engine_jni whole (WHOLE_ARCHIVE) and exports its symbols.
#include <jni.h>

#include "engine/host/NativeCallbacks.hpp"
#include "engine/host/jni/JniHost.hpp"

#ifndef MAKEOVER_JNI_PREFIX
#error "MAKEOVER_JNI_PREFIX must be set by the build (from AppActivityClassName)"
#endif

#define MAKEOVER_JNI_JOIN2(prefix, name) prefix##_##name
#define MAKEOVER_JNI_JOIN(prefix, name) MAKEOVER_JNI_JOIN2(prefix, name)
#define MAKEOVER_JNI_NAME(name) MAKEOVER_JNI_JOIN(MAKEOVER_JNI_PREFIX, name)

namespace {

jint onLoad(JavaVM* vm, jint version) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    // A class loader that sees the app's classes is only at hand on the loading thread.
    (void)eng::JniHost::rememberVm(vm, static_cast<JNIEnv*>(env), MAKEOVER_APP_ACTIVITY_CLASS);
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
JNIEXPORT void JNICALL MAKEOVER_JNI_NAME(myCppFunction)(JNIEnv* /*env*/, jclass /*cls*/) {
    (void)eng::NativeCallbacks::invokeFromHost(eng::NativeCallbacks::kReward);
}

// "myInternetMessage".
JNIEXPORT void JNICALL MAKEOVER_JNI_NAME(myInternetMessage)(JNIEnv* /*env*/, jclass /*cls*/) {
    (void)eng::NativeCallbacks::invokeFromHost(eng::NativeCallbacks::kInternetMessage);
}

}  // extern "C"
