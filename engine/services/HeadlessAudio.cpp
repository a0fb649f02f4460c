// HeadlessAudio: the call record and the music state machine (stopped, playing, paused).
// Volumes are clamped to [0, 1] as a device backend would.
#include "engine/services/HeadlessAudio.hpp"

#include <algorithm>

namespace eng {

// Calls that act on the music or the effects go through record, which stamps a Call, appends it
// and raises the count for that method; the caller then fills in the fields that apply. Starts per
// file are counted in a second map, and the music state and volumes live apart from both, so
// clearing the record changes neither them nor the next effect id.
HeadlessAudio::HeadlessAudio(Clock clock) : m_clock(std::move(clock)) {}

// The reference points into m_calls, so it holds only until the next record or clearRecord;
// callers fill it in at once.
HeadlessAudio::Call& HeadlessAudio::record(const char* call) {
    Call c;
    c.t = m_clock ? m_clock() : 0.0;
    c.call = call;
    m_calls.push_back(std::move(c));
    // The map compares without converting, so a std::string key is built only on a method's first
    // call.
    auto it = m_callCounts.find(std::string_view(call));
    if (it == m_callCounts.end()) it = m_callCounts.emplace(call, 0).first;
    ++it->second;
    return m_calls.back();
}

void HeadlessAudio::playBackgroundMusic(std::string_view file, bool loop) {
    Call& c = record("playBackgroundMusic");
    c.file = std::string(file);
    c.loop = loop;
    ++m_starts[c.file];
    m_musicFile = c.file;
    m_state = MusicState::Playing;
}

void HeadlessAudio::stopBackgroundMusic() {
    record("stopBackgroundMusic");
    m_state = MusicState::Stopped;
}

void HeadlessAudio::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    if (m_state == MusicState::Playing) m_state = MusicState::Paused;
}

void HeadlessAudio::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    if (m_state == MusicState::Paused) m_state = MusicState::Playing;
}

bool HeadlessAudio::isBackgroundMusicPlaying() const { return m_state == MusicState::Playing; }

void HeadlessAudio::setBackgroundMusicVolume(float volume) {
    m_musicVolume = std::clamp(volume, 0.f, 1.f);
    // The clamped volume is recorded, not the requested one: 1.5 is stored as 1.
    record("setBackgroundMusicVolume").value = m_musicVolume;
}

unsigned HeadlessAudio::playEffect(std::string_view file, bool loop, float pitch, float pan,
                                   float gain) {
    Call& c = record("playEffect");
    c.file = std::string(file);
    c.loop = loop;
    c.value = gain;
    c.pitch = pitch;
    c.pan = pan;
    ++m_starts[c.file];
    return m_nextEffect++;
}

void HeadlessAudio::stopAllEffects() { record("stopAllEffects"); }

void HeadlessAudio::pauseAllEffects() { record("pauseAllEffects"); }

void HeadlessAudio::setEffectsVolume(float volume) {
    m_effectsVolume = std::clamp(volume, 0.f, 1.f);
    record("setEffectsVolume").value = m_effectsVolume;
}

// Not recorded, so callCount("shutdown") stays 0.
void HeadlessAudio::shutdown() { m_state = MusicState::Stopped; }

const char* HeadlessAudio::name(MusicState state) {
    switch (state) {
        case MusicState::Playing:
            return "playing";
        case MusicState::Paused:
            return "paused";
        case MusicState::Stopped:
            return "stopped";
    }
    // Reached only by a value outside the enumerators.
    return "stopped";
}

int HeadlessAudio::callCount(std::string_view call) const {
    const auto it = m_callCounts.find(call);
    // find rather than operator[], so asking about an unknown name adds no entry.
    return it == m_callCounts.end() ? 0 : it->second;
}

int HeadlessAudio::startCount(std::string_view file) const {
    const auto it = m_starts.find(file);
    return it == m_starts.end() ? 0 : it->second;
}

void HeadlessAudio::clearRecord() {
    m_calls.clear();
    m_callCounts.clear();
    m_starts.clear();
}

}  // namespace eng
