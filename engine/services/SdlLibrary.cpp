// The loading itself (engine/base/LoadedLibrary): dlopen with every symbol bound at once, dlsym
// for each function of the table. A failure is logged once and kept: the next caller gets the
// same null without a new line.
#include "engine/services/SdlLibrary.hpp"

#include "engine/base/LoadedLibrary.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "sdl";

}  // namespace

bool SdlLibrary::load(const char* library) {
    return loadTable(kTag, library, *this, [&](void* handle) {
        bool ok = true;
#define MAKEOVER_SDL_RESOLVE(name) \
    ok = ok && resolveFunction(kTag, handle, library, "SDL_" #name, name);
        MAKEOVER_SDL_FUNCTIONS(MAKEOVER_SDL_RESOLVE)
#undef MAKEOVER_SDL_RESOLVE
        return ok;
    });
}

bool MixerLibrary::load(const char* library) {
    return loadTable(kTag, library, *this, [&](void* handle) {
        bool ok = true;
#define MAKEOVER_MIXER_RESOLVE(name) \
    ok = ok && resolveFunction(kTag, handle, library, "Mix_" #name, name);
        MAKEOVER_MIXER_FUNCTIONS(MAKEOVER_MIXER_RESOLVE)
#undef MAKEOVER_MIXER_RESOLVE
        return ok;
    });
}

const SdlLibrary* SdlLibrary::get() { return loadOnce<SdlLibrary>(kName); }

const MixerLibrary* MixerLibrary::get() {
    // SDL2_mixer needs SDL2 itself; SDL2 failing has said so already.
    if (!SdlLibrary::get()) return nullptr;
    return loadOnce<MixerLibrary>(kName);
}

}  // namespace eng
