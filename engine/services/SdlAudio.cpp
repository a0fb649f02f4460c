// SdlAudio: device set-up, the music track, the effect cache and per-channel volumes (each
// channel plays at its effect's gain times the effects volume, so changing the effects volume
// also reaches the effects already sounding).
//
// SDL2_mixer is loaded when the sound is opened (MixerLibrary), not linked, after SDL2: a run
// without the window's sound does not map it, nor the codecs and sound servers it brings.
#include "engine/services/SdlAudio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/base/Log.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/SdlLibrary.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "audio";
// Upper limit on effects at the same time: with 32 channels occupied, a 33rd effect finds none
// free and playEffect has to reclaim paused ones.
constexpr int kChannels = 32;

// Maps 0..1 onto SDL_mixer's integer scale, whose maximum is 128: 0.5 gives 64, and 0.3 gives
// 38.4, rounded to 38. Out-of-range input is clamped first.
int mixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

Uint8 panLevel(float side) {
    return static_cast<Uint8>(std::lround(std::clamp(side, 0.f, 1.f) * 255.f));
}

}  // namespace

bool soundDeviceMayBeThere(const std::function<const char*(const char*)>& env,
                           const std::string& devices) {
    const auto set = [&env](const char* name) {
        const char* value = env(name);
        return value && *value;
    };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER") || set("PIPEWIRE_REMOTE")) return true;
    std::error_code ec;
    if (set("XDG_RUNTIME_DIR")) {
        const std::filesystem::path run(env("XDG_RUNTIME_DIR"));
        for (const char* socket : {"pipewire-0", "pulse/native"}) {
            if (std::filesystem::exists(run / socket, ec)) return true;
        }
    }
    // ALSA's playback devices are pcmC<card>D<device>p.
    for (std::filesystem::directory_iterator it(devices, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with('p')) return true;
    }
    return false;
}

std::unique_ptr<SdlAudio> SdlAudio::open(const Files& files) {
    if (!soundDeviceMayBeThere([](const char* name) { return std::getenv(name); })) return nullptr;
    // A missing library has been logged; the caller runs silent, as without a device.
    const SdlLibrary* sdl = SdlLibrary::get();
    const MixerLibrary* mix = sdl ? MixerLibrary::get() : nullptr;
    if (!mix) return nullptr;
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logf(kTag, "no audio: %s", sdl->GetError());
        return nullptr;
    }
    // MP3 (the game's format) needs its decoder loaded; WAV is built in.
    if ((mix->Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0)
        logf(kTag, "no MP3 decoder: %s", sdl->GetError());
    if (mix->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logf(kTag, "cannot open the audio device: %s", sdl->GetError());
        mix->Quit();
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio(files, *sdl, *mix));
    audio->m_open = true;
    const int channels = mix->AllocateChannels(kChannels);
    audio->m_channelGain.assign(static_cast<std::size_t>(std::max(channels, 0)), 1.f);
    return audio;
}

SdlAudio::SdlAudio(const Files& files, const SdlLibrary& sdl, const MixerLibrary& mix)
    : m_files(files), m_sdl(sdl), m_mix(mix) {}

SdlAudio::~SdlAudio() { shutdown(); }

void SdlAudio::shutdown() {
    if (!m_open) return;
    m_open = false;
    m_mix.HaltChannel(-1);
    m_mix.HaltMusic();
    if (m_music) m_mix.FreeMusic(m_music);
    m_music = nullptr;
    m_musicFile.clear();
    for (auto& [name, c] : m_chunks)
        if (c) m_mix.FreeChunk(c);
    m_chunks.clear();
    m_mix.CloseAudio();
    m_mix.Quit();
    m_sdl.QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::playBackgroundMusic(std::string_view file, bool loop) {
    if (!m_open) return;
    if (m_musicFile != file) {
        m_mix.HaltMusic();
        if (m_music) m_mix.FreeMusic(m_music);
        m_music = nullptr;
        m_musicFile = std::string(file);
        const std::string path = m_files.fullPath(file);
        if (path.empty()) {
            logf(kTag, "missing music %s", m_musicFile.c_str());
        } else if (!(m_music = m_mix.LoadMUS(path.c_str()))) {
            logf(kTag, "cannot decode music %s: %s", path.c_str(), m_sdl.GetError());
        }
    }
    if (!m_music) return;
    // Playing again restarts the track from its beginning, as the game expects.
    if (m_mix.PlayMusic(m_music, loop ? -1 : 0) != 0)
        logf(kTag, "cannot play music %s: %s", m_musicFile.c_str(), m_sdl.GetError());
    m_mix.VolumeMusic(mixVolume(m_musicVolume));
}

void SdlAudio::stopBackgroundMusic() {
    if (m_open) m_mix.HaltMusic();
}

void SdlAudio::pauseBackgroundMusic() {
    if (m_open) m_mix.PauseMusic();
}

void SdlAudio::resumeBackgroundMusic() {
    if (m_open) m_mix.ResumeMusic();
}

bool SdlAudio::isBackgroundMusicPlaying() const {
    // SDL_mixer counts paused music as playing; the engine's contract does not.
    return m_open && m_mix.PlayingMusic() != 0 && m_mix.PausedMusic() == 0;
}

void SdlAudio::setBackgroundMusicVolume(float volume) {
    m_musicVolume = std::clamp(volume, 0.f, 1.f);
    if (m_open) m_mix.VolumeMusic(mixVolume(m_musicVolume));
}

Mix_Chunk* SdlAudio::chunk(std::string_view file) {
    const std::string name(file);
    if (const auto it = m_chunks.find(name); it != m_chunks.end()) return it->second;
    Mix_Chunk* c = nullptr;
    const std::string path = m_files.fullPath(file);
    if (path.empty()) {
        logf(kTag, "missing sound %s", name.c_str());
    } else if (!(c = m_mix.LoadWAV(path.c_str()))) {
        logf(kTag, "cannot decode sound %s: %s", path.c_str(), m_sdl.GetError());
    }
    m_chunks.emplace(name, c);
    return c;
}

unsigned SdlAudio::playEffect(std::string_view file, bool loop, float /*pitch*/, float pan,
                              float gain) {
    if (!m_open) return 0;
    Mix_Chunk* c = chunk(file);
    if (!c) return 0;
    int channel = m_mix.PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        // Effects paused when the app went to the background are never resumed, yet they hold
        // their channels; give those back before giving up.
        for (int ch = 0; ch < static_cast<int>(m_channelGain.size()); ++ch)
            if (m_mix.Paused(ch)) m_mix.HaltChannel(ch);
        channel = m_mix.PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (channel < 0) {
        logf(kTag, "no free channel for %s", std::string(file).c_str());
        return 0;
    }
    if (static_cast<std::size_t>(channel) >= m_channelGain.size())
        m_channelGain.resize(static_cast<std::size_t>(channel) + 1, 1.f);
    m_channelGain[static_cast<std::size_t>(channel)] = std::clamp(gain, 0.f, 1.f);
    applyChannelVolume(channel);
    const float p = std::clamp(pan, -1.f, 1.f);
    m_mix.SetPanning(channel, panLevel(1.f - p), panLevel(1.f + p));
    return m_nextEffect++;
}

void SdlAudio::applyChannelVolume(int channel) {
    m_mix.Volume(channel,
                 mixVolume(m_channelGain[static_cast<std::size_t>(channel)] * m_effectsVolume));
}

void SdlAudio::stopAllEffects() {
    if (m_open) m_mix.HaltChannel(-1);
}

void SdlAudio::pauseAllEffects() {
    if (m_open) m_mix.Pause(-1);
}

void SdlAudio::setEffectsVolume(float volume) {
    m_effectsVolume = std::clamp(volume, 0.f, 1.f);
    if (!m_open) return;
    // Idle channels are updated as well, which is harmless: playEffect sets the volume anew for
    // each effect.
    for (int ch = 0; ch < static_cast<int>(m_channelGain.size()); ++ch) applyChannelVolume(ch);
}

int SdlAudio::playingEffects() const {
    if (!m_open) return 0;
    int n = 0;
    for (int ch = 0; ch < static_cast<int>(m_channelGain.size()); ++ch)
        if (m_mix.Playing(ch) && !m_mix.Paused(ch)) ++n;
    return n;
}

}  // namespace eng
