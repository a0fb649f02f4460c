// The bridge to the host activity: static methods looked up by class (JNI path, '/'
// separated), name and JNI signature, then called with arguments of the kinds the signature
// names. A look-up that fails does nothing and leaves no error behind; nothing here throws.
// Implementations: JniHost (a real JVM) and DesktopHost (the window and headless runs).
// Depends on nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

// One argument of a host call: a Java boolean, int, float or String (UTF-8).
using HostArg = std::variant<bool, std::int32_t, float, std::string_view>;
// What a call answered: nothing (a void method, or one that threw), a boolean or an int.
using HostValue = std::variant<std::monostate, bool, std::int32_t>;

class HostBridge {
public:
    // The kinds of value a signature may carry: arguments Z, I, F and Ljava/lang/String;,
    // results V, Z and I.
    enum class Kind { Void, Bool, Int, Float, String };
    struct Shape {
        std::vector<Kind> args;
        Kind result = Kind::Void;
    };

    virtual ~HostBridge() = default;

    // Calls a static method whose signature takes `args` in order. Nullopt when the look-up
    // failed or `args` do not fit the signature (calling through the wrong shape would corrupt
    // the stack); otherwise the method's answer, or nothing when it threw.
    virtual std::optional<HostValue> callStatic(std::string_view className, std::string_view method,
                                                std::string_view signature,
                                                std::span<const HostArg> args) = 0;
    // The host has this static method (looked up without calling it, and not logged).
    [[nodiscard]] virtual bool hasStatic(std::string_view className, std::string_view method,
                                         std::string_view signature) = 0;

    // Calls a static void method without arguments. False when the look-up failed.
    bool callStaticVoid(std::string_view className, std::string_view method,
                        std::string_view signature);
    // Calls a static void method with one string argument (UTF-8). False when the look-up
    // failed.
    bool callStaticVoidString(std::string_view className, std::string_view method,
                              std::string_view signature, std::string_view arg);
    // Calls a static method answering a boolean; nullopt when the look-up (or the call)
    // failed.
    std::optional<bool> callStaticBool(std::string_view className, std::string_view method,
                                       std::string_view signature);

    // The argument and result kinds of a method signature such as "(ILjava/lang/String;Z)V";
    // nullopt for one with another kind in it (arrays, objects, longs, doubles) or malformed.
    [[nodiscard]] static std::optional<Shape> shapeOf(std::string_view signature);
    // `args` fit `shape`'s arguments one for one.
    [[nodiscard]] static bool fits(const Shape& shape, std::span<const HostArg> args);

protected:
    // A call through one of the typed shapes above with a signature of another shape: a failed
    // look-up as the implementation counts and logs them, without reaching the host.
    virtual void refuseShape(std::string_view className, std::string_view method,
                             std::string_view signature) = 0;
};

}  // namespace eng
