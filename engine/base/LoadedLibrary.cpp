// dlopen and dlsym with one log line for each failure; the loader's own reason is kept in it.
#include "engine/base/LoadedLibrary.hpp"

#include <dlfcn.h>

#include "engine/base/Log.hpp"

namespace eng {

void* openLibrary(std::string_view tag, const char* library) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) logf(tag, "cannot load %s: %s", library, ::dlerror());
    return handle;
}

void closeLibrary(void* handle) {
    if (handle) ::dlclose(handle);
}

void* findSymbol(std::string_view tag, void* handle, const char* library, const char* symbol) {
    (void)::dlerror();
    void* address = ::dlsym(handle, symbol);
    if (!address) {
        const char* reason = ::dlerror();
        logf(tag, "%s has no %s: %s", library, symbol, reason ? reason : "null symbol");
    }
    return address;
}

}  // namespace eng
