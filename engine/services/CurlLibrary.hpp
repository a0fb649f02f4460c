// libcurl, loaded when the first HTTP request is sent instead of linked. It brings some thirty
// shared libraries with it (TLS, Kerberos, LDAP, SSH, ...), and a linked library is mapped and
// relocated at every start of the executable; a headless run stays offline unless it is given
// a feed on this machine, and --help never goes online. Loaded here, a run that sends no
// request maps none of them.
//
// The library is opened once per process, on the first call from any thread, and kept until
// exit; curl_global_init runs once right after, before any handle exists (it is not
// thread-safe in older libcurl: it runs inside the once-only load, which other threads wait
// for). Its functions are resolved into a table of pointers whose types are taken from curl's
// own header, so a call through the table has the real function's signature; a member is named
// after its function without the "curl_" prefix (easy_init is curl_easy_init, url_get is
// curl_url_get). The variadic ones (easy_setopt, easy_getinfo) take their arguments as the
// functions do, without the compile-time option checks curl's macros add to direct calls.
//
// Depends on libcurl's header (not its library), the dynamic loader and engine/base/Log.
#pragma once

#include <curl/curl.h>

// The functions the HTTP client and the session's address check call, one X(name) per
// function, grouped as curl's headers group them.
// clang-format off
#define MAKEOVER_CURL_FUNCTIONS(X)                                                           \
    X(global_init) X(free)                                                                   \
    X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_strerror)             \
    X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle)                \
    X(multi_perform) X(multi_info_read) X(multi_poll) X(multi_wakeup)                        \
    X(url) X(url_cleanup) X(url_set) X(url_get)
// clang-format on

namespace eng {

struct CurlLibrary {
    // The soname HTTP loads (what Debian's libcurl4 installs).
    static constexpr const char* kName = "libcurl.so.4";

    // This process's libcurl, loaded and initialised on the first call; null, after one log
    // line naming the library or the missing function and the reason, when it cannot be had.
    [[nodiscard]] static const CurlLibrary* get();

    // Opens `library` and resolves every function into this table (without initialising
    // curl); false and one log line when it cannot be opened or lacks one (the table is then
    // left empty).
    [[nodiscard]] bool load(const char* library);

// The argument is the member's name, a declarator: it takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define MAKEOVER_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    MAKEOVER_CURL_FUNCTIONS(MAKEOVER_CURL_MEMBER)
#undef MAKEOVER_CURL_MEMBER
};

}  // namespace eng
