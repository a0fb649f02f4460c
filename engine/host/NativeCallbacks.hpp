// The native callbacks the host activity calls into the library, by name (the game's are in
// game/app/AdmobHelper). The game installs a handler per name at start-up; DesktopHost and the
// library's JNI exports invoke them. Calls from the host's own thread go
// through an optional dispatcher (the Stage's main-thread queue) so handlers need not be
// thread-safe, unless a handler says it may run on any thread: that one runs at once, which
// matters when the main thread's queue is not running (the app in the background behind a
// video). Thread-safe registry. Depends on nothing but the standard library.
#pragma once

#include <functional>
#include <string_view>

namespace eng {

class NativeCallbacks {
public:
    using Handler = std::function<void()>;
    using Dispatcher = std::function<void(std::function<void()>)>;

    // Where a call from the host's thread runs: through the dispatcher, or at once on the
    // host's thread (the handler is thread-safe).
    enum class Thread { Main, Any };

    // Installs (or, with an empty handler, removes) the handler for `name`.
    static void setHandler(std::string_view name, Handler handler, Thread thread = Thread::Main);
    // Removes every handler and the dispatcher (tests, shutdown).
    static void clear();
    // Calls the handler on this thread. False when none is installed.
    static bool invoke(std::string_view name);

    // How calls arriving on a host thread reach the handlers; empty = call them directly.
    static void setHostThreadDispatcher(Dispatcher dispatcher);
    // For the JNI exports: dispatches when a dispatcher is set and the handler wants the main
    // thread, else invokes. False when no handler is installed at the time of the call.
    static bool invokeFromHost(std::string_view name);
};

}  // namespace eng
