// The audio engine of the desktop window: SDL2_mixer plays the music and the effects from the
// asset search paths. Decoded effects stay cached until shutdown; the music track is kept while
// it is the current one. A file that is missing or does not decode is logged once and then
// ignored, like any failing call on a device without sound. Main thread only.
// Depends on SDL2 and SDL2_mixer (loaded when the sound is opened) and Files.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/services/AudioEngine.hpp"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;  // NOLINT: must match SDL_mixer's own declaration

namespace eng {

class Files;
struct MixerLibrary;
struct SdlLibrary;

// Whether a sound device may be there, asked without opening one: a driver named in
// SDL_AUDIODRIVER, a sound server's socket (PipeWire's, PulseAudio's) or an ALSA playback
// device under `devices` (/dev/snd). SDL's own probe of a machine without any prints libasound's
// errors and takes a tenth of a second. `env` reads the environment.
[[nodiscard]] bool soundDeviceMayBeThere(const std::function<const char*(const char*)>& env,
                                         const std::string& devices = "/dev/snd");

class SdlAudio final : public AudioEngine {
public:
    // Opens the default audio device (SDL_AUDIODRIVER=dummy works without a sound card).
    // Null and one log line when SDL cannot give one or cannot be loaded, none when no device
    // may be there (soundDeviceMayBeThere); the caller then runs silent.
    [[nodiscard]] static std::unique_ptr<SdlAudio> open(const Files& files);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void playBackgroundMusic(std::string_view file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    [[nodiscard]] bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    [[nodiscard]] float backgroundMusicVolume() const override { return m_musicVolume; }

    // Returns 0 when the effect could not be played (missing file, no free channel). Pitch is
    // not supported by SDL2_mixer and is ignored; pan is -1 (left) to 1 (right).
    unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.f,
                        float pan = 0.f, float gain = 1.f) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float effectsVolume() const override { return m_effectsVolume; }
    // Stops everything, frees every sound and closes the device. Idempotent.
    void shutdown() override;

    // Number of effects currently sounding (tests).
    [[nodiscard]] int playingEffects() const;

private:
    SdlAudio(const Files& files, const SdlLibrary& sdl, const MixerLibrary& mix);
    [[nodiscard]] Mix_Chunk* chunk(std::string_view file);
    void applyChannelVolume(int channel);

    const Files& m_files;
    const SdlLibrary& m_sdl;
    const MixerLibrary& m_mix;
    bool m_open = false;
    std::unordered_map<std::string, Mix_Chunk*> m_chunks;  // null: failed once, not retried
    Mix_Music* m_music = nullptr;
    std::string m_musicFile;
    std::vector<float> m_channelGain;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    unsigned m_nextEffect = 1;
};

}  // namespace eng
