// WebHost: a call is its arguments pushed one by one onto the page's argument list, then the
// call by name; the page answers with a code (no such method, nothing, a boolean, an integer)
// and the value. Names are handed over with their lengths, so a string view needs no copy.
#include "engine/services/WebHost.hpp"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/base/Log.hpp"

namespace eng {
namespace {

// JavaScript: clang-format would split its operators.
// clang-format off
EM_JS(void, makeover_js_args_begin, (), { Module.makeoverArgs = []; });
// The comparison turns the C int into a real JavaScript boolean, so the page can tell true from
// the number 1.
EM_JS(void, makeover_js_arg_bool, (int v), { Module.makeoverArgs.push(v !== 0); });
EM_JS(void, makeover_js_arg_number, (double v), { Module.makeoverArgs.push(v); });
// UTF8ToString reads at most n bytes but stops earlier at a zero byte, so text with an embedded
// NUL arrives cut there.
EM_JS(void, makeover_js_arg_string, (const char* s, int n), {
    Module.makeoverArgs.push(UTF8ToString(s, n));
});
// 0: no such method; 1: it answered nothing; 2: a boolean; 3: an integer, into *value.
EM_JS(int, makeover_js_call_static, (const char* cls, int clsLength, const char* name,
                                     int nameLength, const char* sig, int sigLength, int* value), {
    const host = Module.makeoverHost;
    const args = Module.makeoverArgs || [];
    Module.makeoverArgs = [];
    if (!host || !host.has(UTF8ToString(cls, clsLength), UTF8ToString(name, nameLength),
                           UTF8ToString(sig, sigLength))) return 0;
    const answer = host.callStatic(UTF8ToString(cls, clsLength), UTF8ToString(name, nameLength),
                                   UTF8ToString(sig, sigLength), args);
    if (typeof answer === 'boolean') {
        // HEAP32 is indexed in 4-byte words, so the byte address is divided by four: address 4096
        // is element 1024.
        HEAP32[value >> 2] = answer ? 1 : 0;
        return 2;
    }
    if (typeof answer === 'number') {
        // `| 0` forces the answer into 32 bits: 3.7 becomes 3, NaN becomes 0, and 2147483648 wraps
        // to -2147483648.
        HEAP32[value >> 2] = answer | 0;
        return 3;
    }
    return 1;
});
EM_JS(int, makeover_js_has_static, (const char* cls, int clsLength, const char* name,
                                    int nameLength, const char* sig, int sigLength), {
    const host = Module.makeoverHost;
    return host && host.has(UTF8ToString(cls, clsLength), UTF8ToString(name, nameLength),
                            UTF8ToString(sig, sigLength)) ? 1 : 0;
});
// clang-format on

int length(std::string_view s) { return static_cast<int>(s.size()); }

// Picks the JavaScript helper at compile time from the type the variant holds. Bool needs its own
// branch, or it would fall into the last one and reach the page as a number.
void push(const HostArg& arg) {
    std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                makeover_js_arg_bool(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::string_view>) {
                makeover_js_arg_string(v.data(), length(v));
            } else {
                makeover_js_arg_number(static_cast<double>(v));
            }
        },
        arg);
}

}  // namespace

// An empty optional means the call was not made: the arguments did not fit the signature, or the
// page has no such method. A call that ran without a boolean or number answer gives a default
// HostValue instead, so callers can tell the two apart.
std::optional<HostValue> WebHost::callStatic(std::string_view className, std::string_view method,
                                             std::string_view signature,
                                             std::span<const HostArg> args) {
    const std::optional<Shape> shape = shapeOf(signature);
    // Checked before anything is pushed, so a refused call never touches the page's argument list.
    if (!shape || !fits(*shape, args)) {
        refuseShape(className, method, signature);
        return std::nullopt;
    }
    // The list is shared by all calls, so it is emptied first; the pushes then keep the order of
    // `args`.
    makeover_js_args_begin();
    for (const HostArg& arg : args) push(arg);
    int value = 0;
    switch (makeover_js_call_static(className.data(), length(className), method.data(),
                                    length(method), signature.data(), length(signature), &value)) {
        case 0:
            return std::nullopt;
        case 2:
            return HostValue(value != 0);
        case 3:
            return HostValue(static_cast<std::int32_t>(value));
        default:
            // Code 1, which also covers answers of other types, such as a string: their content is
            // dropped.
            return HostValue();
    }
}

// Asks the page only; the signature's shape is not checked here, so callStatic can still refuse
// after a true.
bool WebHost::hasStatic(std::string_view className, std::string_view method,
                        std::string_view signature) {
    return makeover_js_has_static(className.data(), length(className), method.data(),
                                  length(method), signature.data(), length(signature)) != 0;
}

void WebHost::refuseShape(std::string_view className, std::string_view method,
                          std::string_view signature) {
    // A string_view need not end in a zero byte, which %s relies on, hence the temporary strings;
    // they live until the log call returns.
    logf("host", "%s.%s%s: the arguments do not fit the signature; not called",
         std::string(className).c_str(), std::string(method).c_str(),
         std::string(signature).c_str());
}

}  // namespace eng
