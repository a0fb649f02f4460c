// The loading (engine/base/LoadedLibrary) and curl's one global set-up after it. A failure is
// logged once and kept: the next caller gets the same null without a new line.
#include "engine/services/CurlLibrary.hpp"

#include <optional>

#include "engine/base/LoadedLibrary.hpp"
#include "engine/base/Log.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "curl";

}  // namespace

bool CurlLibrary::load(const char* library) {
    return loadTable(kTag, library, *this, [&](void* handle) {
        bool ok = true;
#define MAKEOVER_CURL_RESOLVE(name) \
    ok = ok && resolveFunction(kTag, handle, library, "curl_" #name, name);
        MAKEOVER_CURL_FUNCTIONS(MAKEOVER_CURL_RESOLVE)
#undef MAKEOVER_CURL_RESOLVE
        return ok;
    });
}

const CurlLibrary* CurlLibrary::get() {
    // A function-local static: loaded and initialised once, other threads wait for it, so
    // curl_global_init never runs beside another thread's curl call.
    static const std::optional<CurlLibrary> table = []() -> std::optional<CurlLibrary> {
        CurlLibrary t;
        if (!t.load(kName)) return std::nullopt;
        if (const CURLcode rc = t.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
            logf(kTag, "cannot initialise %s: %s", kName, t.easy_strerror(rc));
            return std::nullopt;
        }
        return t;
    }();
    return table ? &*table : nullptr;
}

}  // namespace eng
