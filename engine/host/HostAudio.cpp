// HostAudio: the method table, the check at construction and the music's state machine
// (stopped, playing, paused), kept as the headless engine keeps it. Volumes are clamped to
// [0, 1] before they are handed over, as a device backend would clamp them.
#include "engine/host/HostAudio.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/base/Log.hpp"

namespace eng {
namespace {

// Each enumerator is the index of its method's row in kTable, so both lists must keep the same
// order: kStopMusic is 1 and picks the second row. An insertion in only one of them would send
// calls to the wrong Java method.
enum MethodIndex : std::size_t {
    kPlayMusic,
    kStopMusic,
    kPauseMusic,
    kResumeMusic,
    kMusicVolume,
    kPlayEffect,
    kStopEffects,
    kPauseEffects,
    kEffectsVolume,
    kShutdown,
    kMethodCount
};

constexpr std::array<HostAudio::Method, kMethodCount> kTable = {{
    {"playBackgroundMusic", "(Ljava/lang/String;Z)V"},
    {"stopBackgroundMusic", "()V"},
    {"pauseBackgroundMusic", "()V"},
    {"resumeBackgroundMusic", "()V"},
    {"setBackgroundMusicVolume", "(F)V"},
    {"playEffect", "(ILjava/lang/String;ZFFF)V"},
    {"stopAllEffects", "()V"},
    {"pauseAllEffects", "()V"},
    {"setEffectsVolume", "(F)V"},
    {"shutdownAudio", "()V"},
}};

}  // namespace

std::span<const HostAudio::Method> HostAudio::methods() { return kTable; }

HostAudio::HostAudio(HostBridge& host, std::string className)
    : m_host(host), m_class(std::move(className)) {
    std::string missing;
    // Looks every method up without calling it and collects all that are missing, joined by ", ",
    // so that a single log line names the lot.
    for (const Method& m : kTable) {
        if (m_host.hasStatic(m_class, m.name, m.signature)) continue;
        missing += missing.empty() ? "" : ", ";
        missing += std::string(m.name) + std::string(m.signature);
    }
    if (!missing.empty()) {
        m_silent = true;
        logf("audio", "the host's %s lacks %s: the game plays silent", m_class.c_str(),
             missing.c_str());
    }
}

// `args` must follow the row's signature in number, order and kind. The answer is dropped because
// every method in the table is void.
void HostAudio::call(std::size_t method, std::span<const HostArg> args) {
    if (m_silent) return;
    const Method& m = kTable[method];
    (void)m_host.callStatic(m_class, m.name, m.signature, args);
}

// The state changes before the call and whether or not the host is silent, so
// isBackgroundMusicPlaying() tells what the game asked for, not what the phone plays.
void HostAudio::playBackgroundMusic(std::string_view file, bool loop) {
    m_music = Music::Playing;
    const HostArg args[] = {file, loop};
    call(kPlayMusic, args);
}

void HostAudio::stopBackgroundMusic() {
    m_music = Music::Stopped;
    call(kStopMusic);
}

// Only playing music becomes paused. After a stop, pause and then resume leave the state at
// Stopped, though the host gets both calls.
void HostAudio::pauseBackgroundMusic() {
    if (m_music == Music::Playing) m_music = Music::Paused;
    call(kPauseMusic);
}

void HostAudio::resumeBackgroundMusic() {
    if (m_music == Music::Paused) m_music = Music::Playing;
    call(kResumeMusic);
}

bool HostAudio::isBackgroundMusicPlaying() const { return m_music == Music::Playing; }

void HostAudio::setBackgroundMusicVolume(float volume) {
    m_musicVolume = std::clamp(volume, 0.f, 1.f);
    const HostArg args[] = {m_musicVolume};
    call(kMusicVolume, args);
}

unsigned HostAudio::playEffect(std::string_view file, bool loop, float pitch, float pan,
                               float gain) {
    const unsigned id = m_nextEffect++;
    // Java's int is signed, so ids stay within 1 to 2147483647. After that last id the counter
    // would be 2147483648 and goes back to 1 instead, which keeps the cast below positive and 0
    // unused. Ids repeat after such a wrap.
    if (m_nextEffect > static_cast<unsigned>(INT32_MAX)) m_nextEffect = 1;
    const HostArg args[] = {static_cast<std::int32_t>(id), file, loop, pitch, pan, gain};
    call(kPlayEffect, args);
    return id;
}

void HostAudio::stopAllEffects() { call(kStopEffects); }

void HostAudio::pauseAllEffects() { call(kPauseEffects); }

void HostAudio::setEffectsVolume(float volume) {
    m_effectsVolume = std::clamp(volume, 0.f, 1.f);
    const HostArg args[] = {m_effectsVolume};
    call(kEffectsVolume, args);
}

// Only the music state is reset; the volumes and the effect counter keep their values.
void HostAudio::shutdown() {
    m_music = Music::Stopped;
    call(kShutdown);
}

}  // namespace eng
