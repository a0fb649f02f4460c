// The loading itself (engine/base/LoadedLibrary). A failure is logged once and kept: the next
// caller gets the same null without a new line.
#include "engine/particles/TiffLibrary.hpp"

#include "engine/base/LoadedLibrary.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "tiff";

}  // namespace

bool TiffLibrary::load(const char* library) {
    return loadTable(kTag, library, *this, [&](void* handle) {
        bool ok = true;
#define MAKEOVER_TIFF_RESOLVE(name) \
    ok = ok && resolveFunction(kTag, handle, library, "TIFF" #name, name);
        MAKEOVER_TIFF_FUNCTIONS(MAKEOVER_TIFF_RESOLVE)
#undef MAKEOVER_TIFF_RESOLVE
        return ok;
    });
}

const TiffLibrary* TiffLibrary::get() { return loadOnce<TiffLibrary>(kName); }

}  // namespace eng
