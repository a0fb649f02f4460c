// DesktopHost: the method table, the look-up and the call record.
//
// What counts as a call: a call whose look-up succeeded, as on a device, where a call through a
// wrong name or signature never reaches the Java side. Scenario checks ("expect host METHOD N")
// count these by Java name.
#include "engine/host/DesktopHost.hpp"

#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/base/Log.hpp"
#include "engine/host/NativeCallbacks.hpp"

namespace eng {

DesktopHost::DesktopHost(Clock clock) : m_clock(std::move(clock)) {}

void DesktopHost::addMethod(std::string_view className, std::string_view method,
                            std::string_view signature) {
    // The signature is part of the key, so overloads of one method are separate entries, added and
    // removed one by one.
    m_methods.emplace(std::string(className), std::string(method), std::string(signature));
}

void DesktopHost::removeMethod(std::string_view className, std::string_view method,
                               std::string_view signature) {
    m_methods.erase(Key(std::string(className), std::string(method), std::string(signature)));
}

void DesktopHost::logFailedLookup(std::string_view className, std::string_view method,
                                  std::string_view signature) {
    ++m_failedLookups;
    // The names are views that need not end in a null character, so each is printed with its
    // explicit length.
    logf("host", "no static method %.*s.%.*s%.*s", static_cast<int>(className.size()),
         className.data(), static_cast<int>(method.size()), method.data(),
         static_cast<int>(signature.size()), signature.data());
}

void DesktopHost::record(std::string_view className, std::string_view method,
                         std::vector<std::string> args) {
    // Without a clock the call is stamped 0.0.
    Call call{m_clock ? m_clock() : 0.0, std::string(className), std::string(method),
              std::move(args)};
    m_calls.push_back(call);
    // The observer is given the local call, not the stored element, so it can make further calls
    // or clear the record while it still reads this one.
    if (m_observer) m_observer(call);
}

void DesktopHost::refuseShape(std::string_view className, std::string_view method,
                              std::string_view signature) {
    logFailedLookup(className, method, signature);
}

bool DesktopHost::hasStatic(std::string_view className, std::string_view method,
                            std::string_view signature) {
    // A signature that shapeOf cannot read makes the method count as absent, even if it was added
    // under exactly that text.
    return shapeOf(signature) && m_methods.contains(Key(std::string(className), std::string(method),
                                                        std::string(signature)));
}

std::optional<HostValue> DesktopHost::callStatic(std::string_view className,
                                                 std::string_view method,
                                                 std::string_view signature,
                                                 std::span<const HostArg> args) {
    const std::optional<Shape> shape = shapeOf(signature);
    // The shape is tested first because fits dereferences it. An unreadable signature, arguments
    // that don't fit and an unknown method all end the same way: one failed look-up, nothing
    // recorded and no value.
    if (!shape || !fits(*shape, args) || !hasStatic(className, method, signature)) {
        logFailedLookup(className, method, signature);
        return std::nullopt;
    }
    std::vector<std::string> text;
    for (const HostArg& arg : args) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // Each argument is kept as its own text, so the record does not depend on the
                // caller's strings. Bools need their own branch because to_string would turn true
                // into "1".
                if constexpr (std::is_same_v<T, std::string_view>) {
                    text.emplace_back(v);
                } else if constexpr (std::is_same_v<T, bool>) {
                    text.emplace_back(v ? "true" : "false");
                } else {
                    text.push_back(std::to_string(v));
                }
            },
            arg);
    }
    // Recording comes before the result is chosen, so an observer that changes m_online also
    // changes what this very call returns.
    record(className, method, std::move(text));
    // The result depends on the signature's result kind alone, not on the method: Bool gives
    // m_online, Int gives 0. Other kinds give a default HostValue, which is still a value and so
    // differs from the nullopt of a failed look-up.
    switch (shape->result) {
        case Kind::Bool:
            return HostValue{m_online};
        case Kind::Int:
            return HostValue{std::int32_t{0}};
        default:
            return HostValue{};
    }
}

bool DesktopHost::report(std::string_view name) { return NativeCallbacks::invoke(name); }

int DesktopHost::callCount(std::string_view method) const {
    // Matches the method name alone: two calls with different classes or signatures but the same
    // name count as 2.
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                          [&](const Call& c) { return c.method == method; }));
}

void DesktopHost::clearRecord() {
    // Only the history goes; the added methods stay callable.
    m_calls.clear();
    m_failedLookups = 0;
}

}  // namespace eng
