// The audio engine of the browser build: every call goes to the page's Web Audio glue
// (web/host.js, Module.makeoverAudio), which plays the game's own sound files from the asset
// package once the player's first touch has let the page make sound. The music's state and
// the volumes are kept here as the game set them, so the game reads back what it asked for
// whether or not the browser plays yet. Main thread only. Depends on emscripten's JS glue and
// the AudioEngine interface.
#pragma once

#include <string>
#include <string_view>

#include "engine/services/AudioEngine.hpp"

namespace eng {

class WebAudio final : public AudioEngine {
public:
    // `assetsDir` is the folder of the package where the sound files are (e.g. "/assets").
    explicit WebAudio(std::string assetsDir);

    void playBackgroundMusic(std::string_view file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    [[nodiscard]] bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    [[nodiscard]] float backgroundMusicVolume() const override { return m_musicVolume; }

    // Returns a fresh id (never 0), whatever the page does with it.
    unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.f,
                        float pan = 0.f, float gain = 1.f) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float effectsVolume() const override { return m_effectsVolume; }
    void shutdown() override;

private:
    enum class Music { Stopped, Playing, Paused };
    [[nodiscard]] std::string pathOf(std::string_view file) const;

    std::string m_assetsDir;
    Music m_music = Music::Stopped;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    unsigned m_nextEffect = 1;
};

}  // namespace eng
