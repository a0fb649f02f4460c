// The bridge to the host activity: static methods looked up by class (JNI path, '/'
// separated), name and JNI signature, then called. A look-up that fails does nothing and
// leaves no error behind; nothing here throws. Implementations: JniHost (a real JVM) and
// DesktopHost (the window and headless runs). Depends on nothing.
#pragma once

#include <optional>
#include <string_view>

namespace eng {

class HostBridge {
public:
    // The shapes of call the game makes; each accepts exactly one signature.
    enum class CallKind {
        Void,        // "()V"
        VoidString,  // "(Ljava/lang/String;)V"
        Bool,        // "()Z"
        Unsupported,
    };

    virtual ~HostBridge() = default;

    // Calls a static void method without arguments. False when the look-up failed.
    virtual bool callStaticVoid(std::string_view className, std::string_view method,
                                std::string_view signature) = 0;
    // Calls a static void method with one string argument (UTF-8). False when the look-up
    // failed.
    virtual bool callStaticVoidString(std::string_view className, std::string_view method,
                                      std::string_view signature, std::string_view arg) = 0;
    // Calls a static method answering a boolean; nullopt when the look-up (or the call)
    // failed.
    virtual std::optional<bool> callStaticBool(std::string_view className, std::string_view method,
                                               std::string_view signature) = 0;

    // The kind of call a signature belongs to. A signature used with a call of another kind
    // counts as a failed look-up: calling through the wrong shape would corrupt the stack.
    [[nodiscard]] static CallKind kindOf(std::string_view signature);
};

}  // namespace eng
