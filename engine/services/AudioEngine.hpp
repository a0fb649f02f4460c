// Background music and sound effects. "Is playing" is false while the music is paused.
// Effects are named by asset file; the returned id can be ignored.
#pragma once

#include <string>
#include <string_view>

namespace eng {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    // Plays from the start; a track already playing is replaced.
    virtual void playBackgroundMusic(std::string_view file, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    [[nodiscard]] virtual bool isBackgroundMusicPlaying() const = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    [[nodiscard]] virtual float backgroundMusicVolume() const = 0;

    virtual unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.f,
                                float pan = 0.f, float gain = 1.f) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    [[nodiscard]] virtual float effectsVolume() const = 0;
    // Releases the device (the application's destructor calls it).
    virtual void shutdown() = 0;
};

}  // namespace eng
