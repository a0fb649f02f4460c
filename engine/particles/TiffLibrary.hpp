// libtiff, loaded when the first TIFF is decoded instead of linked. Only textures embedded in
// particle descriptions are ever TIFF (the game's own descriptions embed none), and a linked
// library is mapped and relocated, with what it needs in turn (JBIG, LERC, WebP, zstd, ...), at
// every start of the executable. Loaded here, a run that decodes no TIFF maps none of them.
//
// The library is opened once per process, on the first call from any thread, and kept until
// exit. Its functions are resolved into a table of pointers whose types are taken from libtiff's
// own header; a member is named after its function without the "TIFF" prefix (ClientOpenExt is
// TIFFClientOpenExt). GetField is variadic and takes its arguments as TIFFGetField does.
//
// Depends on libtiff's header (not its library), the dynamic loader and engine/base/Log.
#pragma once

#include <tiffio.h>

// The functions the TIFF decoder calls, one X(name) per function.
// clang-format off
#define MAKEOVER_TIFF_FUNCTIONS(X)                                                           \
    X(OpenOptionsAlloc) X(OpenOptionsFree) X(OpenOptionsSetErrorHandlerExtR)                 \
    X(OpenOptionsSetWarningHandlerExtR) X(OpenOptionsSetMaxSingleMemAlloc)                   \
    X(ClientOpenExt) X(Close) X(GetField) X(ReadRGBAImageOriented)
// clang-format on

namespace eng {

struct TiffLibrary {
    // The soname the decoder loads (what Debian's libtiff6 installs).
    static constexpr const char* kName = "libtiff.so.6";

    // This process's libtiff, loaded on the first call; null, after one log line naming the
    // library or the missing function and the loader's reason, when it cannot be had.
    [[nodiscard]] static const TiffLibrary* get();

    // Opens `library` and resolves every function into this table; false and one log line
    // when it cannot be opened or lacks one (the table is then left empty).
    [[nodiscard]] bool load(const char* library);

// The argument is the member's name, a declarator: it takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define MAKEOVER_TIFF_MEMBER(name) decltype(&::TIFF##name) name = nullptr;
    MAKEOVER_TIFF_FUNCTIONS(MAKEOVER_TIFF_MEMBER)
#undef MAKEOVER_TIFF_MEMBER
};

}  // namespace eng
