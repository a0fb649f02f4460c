// The audio engine of headless runs: plays nothing and keeps a timed record of every call, the
// state of the background music and the effects volume, so tests and scenario checks can ask
// what a player would have heard. Call names are the AudioEngine method names. Main thread
// only. Depends on the AudioEngine interface alone.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/AudioEngine.hpp"

namespace eng {

class HeadlessAudio final : public AudioEngine {
public:
    using Clock = std::function<double()>;
    enum class MusicState { Stopped, Playing, Paused };

    struct Call {
        double t = 0;              // seconds, from the clock
        std::string call;          // "playEffect", "setEffectsVolume", ...
        std::string file;          // the two play calls
        bool loop = false;         // the two play calls
        float value = 0;           // the volume of the volume calls; the gain of playEffect
        float pitch = 1, pan = 0;  // playEffect
    };

    // `clock` stamps each call (the Stage's time); none stamps 0.
    explicit HeadlessAudio(Clock clock = {});

    void playBackgroundMusic(std::string_view file, bool loop) override;
    void stopBackgroundMusic() override;
    // Pausing stopped music, or resuming music that is not paused, is recorded and changes
    // nothing.
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    [[nodiscard]] bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    [[nodiscard]] float backgroundMusicVolume() const override { return m_musicVolume; }

    // Returns a fresh id (never 0), whatever the effects volume.
    unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.f,
                        float pan = 0.f, float gain = 1.f) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float effectsVolume() const override { return m_effectsVolume; }
    void shutdown() override;

    [[nodiscard]] MusicState musicState() const { return m_state; }
    // "playing", "paused" or "stopped".
    [[nodiscard]] static const char* name(MusicState state);
    // The track last started (empty before any).
    [[nodiscard]] const std::string& musicFile() const { return m_musicFile; }
    [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }
    // How often the method `call` was called.
    [[nodiscard]] int callCount(std::string_view call) const;
    // How often `file` was started, as an effect or as the music.
    [[nodiscard]] int startCount(std::string_view file) const;
    // Forgets the record (not the state).
    void clearRecord();

private:
    Call& record(const char* call);

    Clock m_clock;
    std::vector<Call> m_calls;
    std::map<std::string, int, std::less<>> m_callCounts;
    std::map<std::string, int, std::less<>> m_starts;
    MusicState m_state = MusicState::Stopped;
    std::string m_musicFile;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    unsigned m_nextEffect = 1;
};

}  // namespace eng
