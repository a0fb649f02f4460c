// SDL2 and SDL2_mixer, loaded when the window or its sound is opened instead of linked. The two
// bring some sixty shared libraries with them (X11, PulseAudio, GLib, FluidSynth, the codecs),
// and a linked library is mapped and relocated at every start of the executable, headless runs
// and --help included, which never open a window. Loaded here, a run that stays headless maps
// none of them.
//
// Each library is opened once per process, on the first call from any thread, and kept until
// exit (SDL's threads and signal handlers live in it). Its functions are resolved into a table
// of pointers whose types are taken from SDL's own headers, so a call through the table has the
// real function's signature; a member is named after its function without the prefix
// (CreateWindow is SDL_CreateWindow, MixerLibrary's PlayMusic is Mix_PlayMusic). Nothing here
// defines SDL's symbols: a direct call to SDL_* does not link.
//
// Depends on SDL2's and SDL2_mixer's headers (not their libraries) and on the dynamic loader.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

// The functions the window, its sound and their tests call, one X(name) per function, grouped
// as SDL's headers group them.
// clang-format off
#define MAKEOVER_SDL_FUNCTIONS(X)                                                            \
    X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(WasInit) X(Quit) X(GetError)              \
    X(GetCurrentVideoDriver) X(GetDisplayUsableBounds)                                       \
    X(CreateWindow) X(DestroyWindow) X(GetWindowSize) X(GetWindowPixelFormat)                \
    X(CreateRenderer) X(DestroyRenderer) X(GetRendererInfo) X(GL_GetProcAddress)             \
    X(CreateTexture) X(DestroyTexture) X(SetTextureBlendMode) X(LockTexture) X(UnlockTexture) \
    X(SetRenderDrawColor) X(SetRenderDrawBlendMode) X(RenderFillRectF)                       \
    X(RenderCopy) X(RenderCopyF) X(RenderPresent)                                            \
    X(PollEvent) X(PushEvent)

#define MAKEOVER_MIXER_FUNCTIONS(X)                                                          \
    X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels)                           \
    X(LoadWAV) X(LoadMUS) X(FreeChunk) X(FreeMusic)                                          \
    X(PlayChannel) X(HaltChannel) X(Pause) X(Paused) X(Playing) X(Volume) X(SetPanning)      \
    X(PlayMusic) X(HaltMusic) X(PauseMusic) X(ResumeMusic) X(PausedMusic) X(PlayingMusic)    \
    X(VolumeMusic)
// clang-format on

namespace eng {

struct SdlLibrary {
    // The soname the window loads (what libsdl2-2.0-0 installs).
    static constexpr const char* kName = "libSDL2-2.0.so.0";

    // This process's SDL2, loaded on the first call; null, after one log line naming the
    // library or the missing function and the loader's reason, when it cannot be had.
    [[nodiscard]] static const SdlLibrary* get();

    // Opens `library` and resolves every function into this table; false and one log line
    // when it cannot be opened or lacks one (the table is then left empty).
    [[nodiscard]] bool load(const char* library);

// The argument is the member's name, a declarator: it takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define MAKEOVER_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    MAKEOVER_SDL_FUNCTIONS(MAKEOVER_SDL_MEMBER)
#undef MAKEOVER_SDL_MEMBER
};

struct MixerLibrary {
    static constexpr const char* kName = "libSDL2_mixer-2.0.so.0";

    // This process's SDL2_mixer, loaded on the first call after SDL2 (which it runs on); null,
    // after one log line, when either cannot be had.
    [[nodiscard]] static const MixerLibrary* get();

    // As SdlLibrary::load.
    [[nodiscard]] bool load(const char* library);

// The argument is the member's name, a declarator: it takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define MAKEOVER_MIXER_MEMBER(name) decltype(&::Mix_##name) name = nullptr;
    MAKEOVER_MIXER_FUNCTIONS(MAKEOVER_MIXER_MEMBER)
#undef MAKEOVER_MIXER_MEMBER
};

}  // namespace eng
