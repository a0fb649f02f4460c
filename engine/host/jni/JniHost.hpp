// The host bridge over real JNI: FindClass and GetStaticMethodID on each call, the call itself
// (arguments converted to jvalues, strings as local references freed after it),
// and an exception check-and-clear after every step, so a missing class or method (or a Java
// method that throws) leaves no pending exception behind. Works from any thread: a thread the
// VM does not know is attached for the call and detached after it. Classes the calling thread's
// loader cannot see (a native thread on Android sees only the system classes) are loaded
// through the class loader remembered from the activity class when the library was loaded.
// Depends on the JDK's jni.h and HostBridge.
#pragma once

#include <jni.h>

#include <string_view>

#include "engine/host/HostBridge.hpp"

namespace eng {

class JniHost final : public HostBridge {
public:
    // `vm` must outlive the host.
    explicit JniHost(JavaVM* vm);

    std::optional<HostValue> callStatic(std::string_view className, std::string_view method,
                                        std::string_view signature,
                                        std::span<const HostArg> args) override;
    [[nodiscard]] bool hasStatic(std::string_view className, std::string_view method,
                                 std::string_view signature) override;

    // The VM the library was loaded into (JNI_OnLoad), or null.
    [[nodiscard]] static JavaVM* loadedVm();
    // Remembers `vm`, and the class loader of `anchorClass` (a JNI path, usually the
    // activity) for later look-ups. Called by JNI_OnLoad; tests that create their own VM
    // call it too. Returns false when the anchor class cannot be found.
    static bool rememberVm(JavaVM* vm, JNIEnv* env, std::string_view anchorClass);

    // A Java string holding UTF-8 `text` (invalid bytes become U+FFFD); a local reference.
    [[nodiscard]] static jstring newString(JNIEnv* env, std::string_view text);

protected:
    void refuseShape(std::string_view className, std::string_view method,
                     std::string_view signature) override;

private:
    JavaVM* m_vm;
};

}  // namespace eng
