// Shared libraries loaded on first use instead of linked. A linked library is mapped and
// relocated at every start of the executable, with everything it needs in turn, whether the run
// calls it or not; the window's SDL2, HTTP's libcurl and the TIFF decoder's libtiff are loaded
// here when first asked for, so a run that never needs one does not pay for it.
//
// Each user keeps a table of function pointers typed from the library's own headers
// (decltype(&::function)), filled by resolveFunction for each of its functions, and gets it once
// per process through loadOnce. The library is opened with every symbol bound at once (one that
// cannot be complete fails on loading, not in the middle of a frame) and kept until exit.
//
// Depends on the dynamic loader (libdl) and engine/base/Log.
#pragma once

#include <optional>
#include <string_view>

namespace eng {

// The handle of `library` (a soname), or null after one line "<tag>: cannot load <library>:
// <the loader's reason>".
[[nodiscard]] void* openLibrary(std::string_view tag, const char* library);
// Gives back a handle of openLibrary (a table that could not be completed).
void closeLibrary(void* handle);
// The address of `symbol` in the opened `library`, or null after one line "<tag>: <library>
// has no <symbol>: <reason>".
[[nodiscard]] void* findSymbol(std::string_view tag, void* handle, const char* library,
                               const char* symbol);

// Binds the function pointer `function` to `symbol`; false after findSymbol's line.
template <class Function>
[[nodiscard]] bool resolveFunction(std::string_view tag, void* handle, const char* library,
                                   const char* symbol, Function& function) {
    void* address = findSymbol(tag, handle, library, symbol);
    if (!address) return false;
    // POSIX guarantees that a function's address from dlsym converts back to its type.
    function = reinterpret_cast<Function>(address);
    return true;
}

// Opens `library` and fills `table` with resolveAll(handle) (true when every function was
// found); on any failure the table is left empty and the library closed again.
template <class Table, class ResolveAll>
[[nodiscard]] bool loadTable(std::string_view tag, const char* library, Table& table,
                             ResolveAll resolveAll) {
    void* handle = openLibrary(tag, library);
    if (!handle) return false;
    if (resolveAll(handle)) return true;
    table = Table{};
    closeLibrary(handle);
    return false;
}

// The table of type Table loaded from `library` (Table::load(library) opens it and resolves
// every function, false after its line), once for the process; null when that failed. The first
// caller loads it; other threads calling meanwhile wait for it (a function-local static).
template <class Table>
[[nodiscard]] const Table* loadOnce(const char* library) {
    static const std::optional<Table> table = [library]() -> std::optional<Table> {
        Table t;
        if (!t.load(library)) return std::nullopt;
        return t;
    }();
    return table ? &*table : nullptr;
}

}  // namespace eng
