// NativeCallbacks: a small name-to-handler table under a lock. Handlers are copied out and run
// outside the lock, so a handler may install or remove handlers itself.
#include "engine/host/NativeCallbacks.hpp"

#include <map>
#include <mutex>
#include <string>

#include "engine/base/Log.hpp"

namespace eng {
namespace {

using Handler = NativeCallbacks::Handler;
using Dispatcher = NativeCallbacks::Dispatcher;

// A default-constructed Entry has an empty handler, which is how find() reports an unknown name.
struct Entry {
    Handler handler;
    NativeCallbacks::Thread thread = NativeCallbacks::Thread::Main;
};

struct Registry {
    std::mutex mutex;
    // The transparent comparator std::less<> lets find() search with a string_view without
    // building a std::string first.
    std::map<std::string, Entry, std::less<>> handlers;
    Dispatcher dispatcher;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Returns a copy, because a reference or iterator could be invalidated by another thread as soon
// as the lock is released.
Entry find(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.handlers.find(name);
    return it == r.handlers.end() ? Entry{} : it->second;
}

}  // namespace

void NativeCallbacks::setHandler(std::string_view name, Handler handler, Thread thread) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (handler) {
        r.handlers.insert_or_assign(std::string(name), Entry{std::move(handler), thread});
    } else if (const auto it = r.handlers.find(name); it != r.handlers.end()) {
        r.handlers.erase(it);
    }
}

void NativeCallbacks::clear() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.handlers.clear();
    r.dispatcher = {};
}

bool NativeCallbacks::invoke(std::string_view name) {
    // This copy keeps the handler's captured state alive even if the handler removes or replaces
    // itself while it runs.
    const Handler handler = find(name).handler;
    if (!handler) {
        logf("host", "native callback %.*s has no handler", static_cast<int>(name.size()),
             name.data());
        return false;
    }
    handler();
    return true;
}

void NativeCallbacks::setHostThreadDispatcher(Dispatcher dispatcher) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.dispatcher = std::move(dispatcher);
}

bool NativeCallbacks::invokeFromHost(std::string_view name) {
    // Copied in a block of its own so that the lock is released before find() takes the same
    // mutex; std::mutex is not recursive, so nesting the two would deadlock.
    Dispatcher dispatcher;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        dispatcher = r.dispatcher;
    }
    const Entry entry = find(name);
    // Without a dispatcher this also covers a missing handler, since invoke() logs it and returns
    // false.
    if (!dispatcher || (entry.handler && entry.thread == Thread::Any)) return invoke(name);
    if (!entry.handler) {
        logf("host", "native callback %.*s has no handler", static_cast<int>(name.size()),
             name.data());
        return false;
    }
    // The handler is looked up again when the queued call runs: one removed meanwhile is
    // not called.
    dispatcher([key = std::string(name)] { invoke(key); });
    // True here means the call was handed to the dispatcher, not that the handler has run.
    return true;
}

}  // namespace eng
