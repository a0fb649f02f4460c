// The loading itself: dlopen with every symbol bound at once (a library that cannot be
// complete fails here, not in the middle of a frame), dlsym for each function of the table.
// A failure is logged once and kept: the next caller gets the same null without a new line.
#include "engine/runtime/SdlLibrary.hpp"

#include <dlfcn.h>

#include <optional>

#include "engine/base/Log.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "sdl";

// The library's handle, or null after its log line.
void* openLibrary(const char* library) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) logf(kTag, "cannot load %s: %s", library, ::dlerror());
    return handle;
}

// Binds `function` to `symbol` of the opened library; false after its log line.
template <class Function>
bool resolve(void* handle, const char* library, const char* symbol, Function& function) {
    (void)::dlerror();
    void* address = ::dlsym(handle, symbol);
    if (!address) {
        const char* reason = ::dlerror();
        logf(kTag, "%s has no %s: %s", library, symbol, reason ? reason : "null symbol");
        return false;
    }
    // POSIX guarantees that a function's address from dlsym converts back to its type.
    function = reinterpret_cast<Function>(address);
    return true;
}

// Loads a table once for the process; null when it failed.
template <class Table>
const Table* loadOnce(const char* library) {
    // A function-local static: initialised once, other threads wait for it.
    static const std::optional<Table> table = [library]() -> std::optional<Table> {
        Table t;
        if (!t.load(library)) return std::nullopt;
        return t;
    }();
    return table ? &*table : nullptr;
}

}  // namespace

bool SdlLibrary::load(const char* library) {
    void* handle = openLibrary(library);
    if (!handle) return false;
    bool ok = true;
#define MAKEOVER_SDL_RESOLVE(name) ok = ok && resolve(handle, library, "SDL_" #name, name);
    MAKEOVER_SDL_FUNCTIONS(MAKEOVER_SDL_RESOLVE)
#undef MAKEOVER_SDL_RESOLVE
    if (!ok) {
        *this = SdlLibrary{};
        ::dlclose(handle);
    }
    return ok;
}

bool MixerLibrary::load(const char* library) {
    void* handle = openLibrary(library);
    if (!handle) return false;
    bool ok = true;
#define MAKEOVER_MIXER_RESOLVE(name) ok = ok && resolve(handle, library, "Mix_" #name, name);
    MAKEOVER_MIXER_FUNCTIONS(MAKEOVER_MIXER_RESOLVE)
#undef MAKEOVER_MIXER_RESOLVE
    if (!ok) {
        *this = MixerLibrary{};
        ::dlclose(handle);
    }
    return ok;
}

const SdlLibrary* SdlLibrary::get() { return loadOnce<SdlLibrary>(kName); }

const MixerLibrary* MixerLibrary::get() {
    // SDL2_mixer needs SDL2 itself; SDL2 failing has said so already.
    if (!SdlLibrary::get()) return nullptr;
    return loadOnce<MixerLibrary>(kName);
}

}  // namespace eng
