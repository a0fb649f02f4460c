// WebAudio: each call is one call of the page's audio object (web/host.js); a page without one
// (the glue not loaded yet, or a page of its own) plays nothing.
#include "engine/services/WebAudio.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <utility>

namespace eng {
namespace {

// method({path, loop, pitch, pan, gain, volume, id}) on Module.makeoverAudio, when the page has
// it. JavaScript: clang-format would split its operators.
// clang-format off
EM_JS(void, makeover_js_audio, (const char* method, const char* path, int loop, double pitch,
                                double pan, double gain, double volume, int id), {
    const audio = Module.makeoverAudio;
    const name = UTF8ToString(method);
    if (!audio || typeof audio[name] !== 'function') return;
    audio[name]({path: path ? UTF8ToString(path) : "", loop: loop !== 0, pitch: pitch, pan: pan,
                 gain: gain, volume: volume, id: id});
});
// clang-format on

float clampVolume(float v) { return std::clamp(v, 0.f, 1.f); }

void call(const char* method, double volume = 0) {
    makeover_js_audio(method, nullptr, 0, 1, 0, 1, volume, 0);
}

}  // namespace

WebAudio::WebAudio(std::string assetsDir) : m_assetsDir(std::move(assetsDir)) {}

std::string WebAudio::pathOf(std::string_view file) const {
    if (file.starts_with('/')) return std::string(file);
    return m_assetsDir + "/" + std::string(file);
}

void WebAudio::playBackgroundMusic(std::string_view file, bool loop) {
    m_music = Music::Playing;
    const std::string path = pathOf(file);
    makeover_js_audio("playMusic", path.c_str(), loop ? 1 : 0, 1, 0, 1, m_musicVolume, 0);
}

void WebAudio::stopBackgroundMusic() {
    m_music = Music::Stopped;
    call("stopMusic");
}

void WebAudio::pauseBackgroundMusic() {
    if (m_music != Music::Playing) return;
    m_music = Music::Paused;
    call("pauseMusic");
}

void WebAudio::resumeBackgroundMusic() {
    if (m_music != Music::Paused) return;
    m_music = Music::Playing;
    call("resumeMusic");
}

bool WebAudio::isBackgroundMusicPlaying() const { return m_music == Music::Playing; }

void WebAudio::setBackgroundMusicVolume(float volume) {
    m_musicVolume = clampVolume(volume);
    call("setMusicVolume", m_musicVolume);
}

unsigned WebAudio::playEffect(std::string_view file, bool loop, float pitch, float pan,
                              float gain) {
    const unsigned id = m_nextEffect++;
    if (m_nextEffect == 0) m_nextEffect = 1;
    const std::string path = pathOf(file);
    makeover_js_audio("playEffect", path.c_str(), loop ? 1 : 0, pitch, pan, gain, m_effectsVolume,
                      static_cast<int>(id));
    return id;
}

void WebAudio::stopAllEffects() { call("stopEffects"); }

void WebAudio::pauseAllEffects() { call("pauseEffects"); }

void WebAudio::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume);
    call("setEffectsVolume", m_effectsVolume);
}

void WebAudio::shutdown() {
    m_music = Music::Stopped;
    call("shutdown");
}

}  // namespace eng
