// The audio engine of a phone: every call of the game's audio engine becomes a call of a static
// method of the host's class (the activity) through the host bridge, on the game's thread, with
// the asset names as the game gives them; the host plays them with the phone's players. What the
// game asks back (effect ids, whether the music plays, the volumes) is answered here, without a
// round trip. A host that lacks any of the methods is said in one log line at construction and
// hears nothing: sound off is a volume of 0, which a host with only some of them could not keep.
// The methods and their signatures are methods() below (docs/host.md). Main thread only.
// Depends on HostBridge and the AudioEngine interface.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/host/HostBridge.hpp"
#include "engine/services/AudioEngine.hpp"

namespace eng {

class HostAudio final : public AudioEngine {
public:
    struct Method {
        std::string_view name;
        std::string_view signature;
    };
    // The host's audio methods, static on its class.
    [[nodiscard]] static std::span<const Method> methods();

    // `host` must outlive this; `className` is the JNI path of the class with the methods.
    HostAudio(HostBridge& host, std::string className);

    void playBackgroundMusic(std::string_view file, bool loop) override;
    void stopBackgroundMusic() override;
    // Passed on whatever the state; pausing stopped music or resuming music that is not paused
    // changes nothing here.
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    [[nodiscard]] bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    [[nodiscard]] float backgroundMusicVolume() const override { return m_musicVolume; }

    // A fresh id (never 0), handed to the host with the effect so that it can name it later.
    unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.f,
                        float pan = 0.f, float gain = 1.f) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float effectsVolume() const override { return m_effectsVolume; }
    void shutdown() override;

    // The host lacks a method: nothing reaches it.
    [[nodiscard]] bool silent() const { return m_silent; }

private:
    enum class Music { Stopped, Playing, Paused };
    void call(std::size_t method, std::span<const HostArg> args = {});

    HostBridge& m_host;
    std::string m_class;
    bool m_silent = false;
    Music m_music = Music::Stopped;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    unsigned m_nextEffect = 1;
};

}  // namespace eng
