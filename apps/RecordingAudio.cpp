// The recording tee in front of the window's audio device.
#include "apps/RecordingAudio.hpp"

namespace app {

// Passes every command that changes playback or volume first to the headless record and then, with
// the same arguments, to the real device when there is one. Questions about the music or a volume
// go to the device if it exists and to the record otherwise, so with a null device the record
// alone keeps the state. The clock given here goes to the record alone. The device is owned by
// this object and is tested for null before each use.
RecordingAudio::RecordingAudio(std::unique_ptr<eng::AudioEngine> device,
                               eng::HeadlessAudio::Clock clock)
    : m_device(std::move(device)), m_record(std::move(clock)) {}

void RecordingAudio::playBackgroundMusic(std::string_view file, bool loop) {
    m_record.playBackgroundMusic(file, loop);
    if (m_device) m_device->playBackgroundMusic(file, loop);
}

void RecordingAudio::stopBackgroundMusic() {
    m_record.stopBackgroundMusic();
    if (m_device) m_device->stopBackgroundMusic();
}

void RecordingAudio::pauseBackgroundMusic() {
    m_record.pauseBackgroundMusic();
    if (m_device) m_device->pauseBackgroundMusic();
}

void RecordingAudio::resumeBackgroundMusic() {
    m_record.resumeBackgroundMusic();
    if (m_device) m_device->resumeBackgroundMusic();
}

bool RecordingAudio::isBackgroundMusicPlaying() const {
    return m_device ? m_device->isBackgroundMusicPlaying() : m_record.isBackgroundMusicPlaying();
}

void RecordingAudio::setBackgroundMusicVolume(float volume) {
    m_record.setBackgroundMusicVolume(volume);
    if (m_device) m_device->setBackgroundMusicVolume(volume);
}

float RecordingAudio::backgroundMusicVolume() const {
    return m_device ? m_device->backgroundMusicVolume() : m_record.backgroundMusicVolume();
}

unsigned RecordingAudio::playEffect(std::string_view file, bool loop, float pitch, float pan,
                                    float gain) {
    // The record is called even when the device plays the effect, so the call is always logged.
    // Its id is returned only without a device, and the two ids need not be equal.
    const unsigned id = m_record.playEffect(file, loop, pitch, pan, gain);
    return m_device ? m_device->playEffect(file, loop, pitch, pan, gain) : id;
}

void RecordingAudio::stopAllEffects() {
    m_record.stopAllEffects();
    if (m_device) m_device->stopAllEffects();
}

void RecordingAudio::pauseAllEffects() {
    m_record.pauseAllEffects();
    if (m_device) m_device->pauseAllEffects();
}

void RecordingAudio::setEffectsVolume(float volume) {
    m_record.setEffectsVolume(volume);
    if (m_device) m_device->setEffectsVolume(volume);
}

float RecordingAudio::effectsVolume() const {
    return m_device ? m_device->effectsVolume() : m_record.effectsVolume();
}

void RecordingAudio::shutdown() {
    m_record.shutdown();
    if (m_device) m_device->shutdown();
}

}  // namespace app
