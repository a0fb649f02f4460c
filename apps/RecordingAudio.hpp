// An audio engine that plays through another one (SDL2_mixer in the window) and keeps the
// headless engine's record of every call beside it, so a script replayed in the window can
// check sounds and dumps list them as they do headless. Queries answer from the device.
#pragma once

#include <memory>

#include "engine/services/AudioEngine.hpp"
#include "engine/services/HeadlessAudio.hpp"

namespace app {

class RecordingAudio final : public eng::AudioEngine {
public:
    // `device` may be null (no sound card): the record alone answers.
    RecordingAudio(std::unique_ptr<eng::AudioEngine> device, eng::HeadlessAudio::Clock clock);

    void playBackgroundMusic(std::string_view file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    [[nodiscard]] bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    [[nodiscard]] float backgroundMusicVolume() const override;
    unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.f,
                        float pan = 0.f, float gain = 1.f) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float effectsVolume() const override;
    void shutdown() override;

    [[nodiscard]] const eng::HeadlessAudio& record() const { return m_record; }

private:
    std::unique_ptr<eng::AudioEngine> m_device;
    eng::HeadlessAudio m_record;
};

}  // namespace app
