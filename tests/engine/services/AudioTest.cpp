// Audio: the music state machine on both backends (the headless record and SDL2_mixer on the
// dummy driver with real MP3 and WAV files), the headless call record, and the SDL backend's
// handling of missing and undecodable files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/HeadlessAudio.hpp"
#include "engine/services/SdlAudio.hpp"
#include "support/TempDir.hpp"

#ifndef SERVICES_TEST_DATA
#error "SERVICES_TEST_DATA must name the folder with the test sounds"
#endif

namespace {

using eng::AudioEngine;
using eng::HeadlessAudio;
using eng::SdlAudio;

// One parameter of the suite below. It holds a function rather than a ready engine, so that each
// test opens its own and no playing state carries over from one test to the next.
struct Backend {
    const char* name;
    std::unique_ptr<AudioEngine> (*open)(const eng::Files&);
};

// Found by GoogleTest through argument-dependent lookup, so it must stay in Backend's namespace.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

std::unique_ptr<AudioEngine> openHeadless(const eng::Files&) {
    return std::make_unique<HeadlessAudio>();
}

#if MAKEOVER_WINDOW
std::unique_ptr<AudioEngine> openSdl(const eng::Files& files) {
    // Never a real device from a test, whatever the caller's environment says.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL reads the driver name when its audio starts, so the variable has to be set before this.
    // A null result passes through and is caught in SetUp.
    return SdlAudio::open(files);
}
#endif

// Runs each TEST_P once per backend. Members are destroyed in reverse order, so the engine goes
// while its Files and the temporary folder still exist.
class AudioBackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        audio = GetParam().open(files);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests
        // dereference audio unchecked.
        ASSERT_TRUE(audio) << "no audio device, even the dummy one";
    }
    test::TempDir dir;
    eng::Files files{dir.path(), {SERVICES_TEST_DATA}};
    std::unique_ptr<AudioEngine> audio;
};

// "Is playing" through play, pause, resume and stop, including the calls that must change
// nothing (pausing stopped music, resuming music that plays).
TEST_P(AudioBackendTest, MusicIsPlayingOnlyBetweenPlayOrResumeAndPauseOrStop) {
    struct Step {
        const char* what;
        void (*apply)(AudioEngine&);
        bool playing;
    };
    // The steps share one engine and build on each other, so their order is part of the test.
    // "resume" expects true because the two pauses left a paused track; the same call after "stop"
    // expects false because there is nothing to resume.
    const Step steps[] = {
        {"initially", [](AudioEngine&) {}, false},
        {"pause while stopped", [](AudioEngine& a) { a.pauseBackgroundMusic(); }, false},
        {"resume while stopped", [](AudioEngine& a) { a.resumeBackgroundMusic(); }, false},
        {"play", [](AudioEngine& a) { a.playBackgroundMusic("tone.mp3", true); }, true},
        {"resume while playing", [](AudioEngine& a) { a.resumeBackgroundMusic(); }, true},
        {"pause", [](AudioEngine& a) { a.pauseBackgroundMusic(); }, false},
        {"pause again", [](AudioEngine& a) { a.pauseBackgroundMusic(); }, false},
        {"resume", [](AudioEngine& a) { a.resumeBackgroundMusic(); }, true},
        {"stop", [](AudioEngine& a) { a.stopBackgroundMusic(); }, false},
        {"resume after stop", [](AudioEngine& a) { a.resumeBackgroundMusic(); }, false},
        {"pause, then play",
         [](AudioEngine& a) {
             a.playBackgroundMusic("tone.mp3", true);
             a.pauseBackgroundMusic();
             // Playing again must clear the pause: the state goes playing, paused, playing, and
             // only the last is checked.
             a.playBackgroundMusic("tone.mp3", true);
         },
         true},
        {"shutdown", [](AudioEngine& a) { a.shutdown(); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply(*audio);
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), s.playing);
    }
}

TEST_P(AudioBackendTest, VolumesAreClampedToTheUnitRange) {
    // The first pair is spelled out because the list's element type is deduced from it; the bare
    // braces after it could not supply one.
    for (const auto& [given, kept] :
         {std::pair{0.8f, 0.8f}, {1.5f, 1.f}, {-0.2f, 0.f}, {0.f, 0.f}}) {
        SCOPED_TRACE(given);
        audio->setBackgroundMusicVolume(given);
        audio->setEffectsVolume(given);
        // The getter must return the clamped float itself. A value read back from SDL_mixer's 0 to
        // 128 integer scale would fail: 0.8 would become 102/128, about 0.797.
        EXPECT_FLOAT_EQ(audio->backgroundMusicVolume(), kept);
        EXPECT_FLOAT_EQ(audio->effectsVolume(), kept);
    }
}

const Backend kBackends[] = {
    {"headless", &openHeadless},
#if MAKEOVER_WINDOW
    {"sdl", &openSdl},
#endif
};
// The name becomes the test's suffix, as in ".../sdl", so each must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, AudioBackendTest, ::testing::ValuesIn(kBackends),
                         [](const auto& p) { return std::string(p.param.name); });

// Sound off is effects volume 0, never skipped calls: the record still shows every one.
TEST(HeadlessAudio, RecordsEveryCallWithItsTimeEvenWhenSilent) {
    double now = 0;
    // The clock reads now by reference, so assigning to now moves the time stamped on later calls.
    HeadlessAudio audio([&] { return now; });
    audio.setEffectsVolume(0.f);
    now = 0.5;
    EXPECT_NE(audio.playEffect("button.mp3"), 0u);
    now = 1.0;
    EXPECT_NE(audio.playEffect("button.mp3", true, 1.2f, -0.5f, 0.7f), 0u);
    audio.playBackgroundMusic("salon_game_bg3.mp3", true);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    audio.stopBackgroundMusic();
    audio.setBackgroundMusicVolume(0.8f);
    audio.stopAllEffects();
    audio.pauseAllEffects();

    EXPECT_EQ(audio.callCount("playEffect"), 2);
    EXPECT_EQ(audio.startCount("button.mp3"), 2);
    // startCount goes by file and covers music as well as effects, while callCount goes by the
    // method's name.
    EXPECT_EQ(audio.startCount("salon_game_bg3.mp3"), 1);
    EXPECT_EQ(audio.startCount("other.mp3"), 0);
    for (const char* call : {"playBackgroundMusic", "stopBackgroundMusic", "pauseBackgroundMusic",
                             "resumeBackgroundMusic", "setBackgroundMusicVolume", "stopAllEffects",
                             "pauseAllEffects", "setEffectsVolume"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(audio.callCount(call), 1);
    }
    // Two playEffect calls and the eight others make ten, so the count queries above add no
    // entries. This is an ASSERT because the lines below index into the record.
    ASSERT_EQ(audio.calls().size(), 10u);
    // Index 0 is setEffectsVolume at 0 s, 1 the plain effect at 0.5 s and 2 the looping one at 1.0
    // s.
    const auto& looped = audio.calls()[2];
    EXPECT_EQ(looped.call, "playEffect");
    EXPECT_EQ(looped.t, 1.0);
    EXPECT_TRUE(looped.loop);
    EXPECT_FLOAT_EQ(looped.pitch, 1.2f);
    EXPECT_FLOAT_EQ(looped.pan, -0.5f);
    EXPECT_FLOAT_EQ(looped.value, 0.7f);
    EXPECT_EQ(audio.calls()[1].t, 0.5);
    // For a volume call, value holds the volume set; for playEffect it holds the last argument,
    // 0.7 above.
    EXPECT_EQ(audio.calls()[0].value, 0.f);
    EXPECT_EQ(audio.musicState(), HeadlessAudio::MusicState::Stopped);
    // The file name outlives the stop, so it tells which track was last started, not that one is
    // playing.
    EXPECT_EQ(audio.musicFile(), "salon_game_bg3.mp3");
}

TEST(HeadlessAudio, PausedMusicIsNeitherPlayingNorStopped) {
    HeadlessAudio audio;
    audio.playBackgroundMusic("m.mp3", true);
    audio.pauseBackgroundMusic();
    EXPECT_EQ(audio.musicState(), HeadlessAudio::MusicState::Paused);
    EXPECT_STREQ(HeadlessAudio::name(audio.musicState()), "paused");
}

#if MAKEOVER_WINDOW
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Installed before the engine opens, so messages from opening are captured too. The lambda
        // holds this, so the old sink must be back before the fixture is destroyed.
        m_previous = eng::setLogSink(
            [this](std::string_view, std::string_view text) { log.push_back(std::string(text)); });
        audio = SdlAudio::open(files);
        ASSERT_TRUE(audio);
    }
    void TearDown() override {
        // The engine closes while the capturing sink is still in place, so anything it logs on the
        // way out goes to log.
        audio.reset();
        eng::setLogSink(std::move(m_previous));
    }
    test::TempDir dir;
    eng::Files files{dir.path(), {SERVICES_TEST_DATA}};
    std::unique_ptr<SdlAudio> audio;
    std::vector<std::string> log;

private:
    eng::LogSink m_previous;
};

TEST_F(SdlAudioTest, PlaysMp3MusicAndWavAndMp3Effects) {
    audio->playBackgroundMusic("tone.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_NE(audio->playEffect("tone.wav"), 0u);
    EXPECT_NE(audio->playEffect("tone.mp3", true, 1.f, 0.5f, 0.5f), 0u);
    // The plain tone.wav must still be sounding here; tone.mp3 loops and does not run out.
    EXPECT_EQ(audio->playingEffects(), 2);
    audio->setEffectsVolume(0.f);  // silent, still playing
    EXPECT_EQ(audio->playingEffects(), 2);
    audio->pauseAllEffects();
    // Paused effects do not count as playing, whereas the muted ones above did.
    EXPECT_EQ(audio->playingEffects(), 0);
    EXPECT_NE(audio->playEffect("tone.wav"), 0u);
    audio->stopAllEffects();
    EXPECT_EQ(audio->playingEffects(), 0);
    // The message is built only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(SdlAudioTest, MissingOrBrokenFilesAreLoggedOnceAndSkipped) {
    for (const char* file : {"missing.wav", "broken.wav", "broken.mp3"}) {
        SCOPED_TRACE(file);
        log.clear();
        EXPECT_EQ(audio->playEffect(file), 0u);
        EXPECT_EQ(audio->playEffect(file), 0u);
        // Both calls return 0 but only the first logs. The log is cleared per file, so every file
        // must give its own message.
        EXPECT_EQ(log.size(), 1u);
    }
    for (const char* file : {"missing.mp3", "broken.mp3"}) {
        SCOPED_TRACE(file);
        log.clear();
        audio->playBackgroundMusic(file, true);
        audio->playBackgroundMusic(file, true);
        // On the second pass tone.mp3 is still playing from the first, so a track that fails to
        // load must also end the one before it.
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        // broken.mp3 was already reported as an effect, yet one message is due again here:
        // failures are remembered separately for music and effects.
        EXPECT_EQ(log.size(), 1u);
        audio->playBackgroundMusic("tone.mp3", true);  // a good track still plays afterwards
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    }
}

// The probe before SDL's: a named driver, a sound server's socket or an ALSA playback device
// say a device may be there; a capture device alone, or nothing, say none is.
TEST(SdlAudio, TheQuietProbeLooksForADriverAServerOrAPlaybackDevice) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::vector<std::string> files;  // under the temporary folder: run/... and snd/...
        bool there;
    };
    const Case cases[] = {
        {"nothing at all", {}, {}, false},
        {"a driver named", {{"SDL_AUDIODRIVER", "dummy"}}, {}, true},
        {"an empty driver name", {{"SDL_AUDIODRIVER", ""}}, {}, false},
        {"a PulseAudio server named", {{"PULSE_SERVER", "unix:/x"}}, {}, true},
        {"PipeWire's socket", {{"XDG_RUNTIME_DIR", "run"}}, {"run/pipewire-0"}, true},
        {"PulseAudio's socket", {{"XDG_RUNTIME_DIR", "run"}}, {"run/pulse/native"}, true},
        {"a runtime folder without a server", {{"XDG_RUNTIME_DIR", "run"}}, {"run/bus"}, false},
        {"an ALSA playback device", {}, {"snd/controlC0", "snd/pcmC0D0p"}, true},
        {"ALSA capture only", {}, {"snd/controlC0", "snd/pcmC0D0c", "snd/timer"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir temp;
        const std::filesystem::path dir = temp.path();
        // Made for every case, so "nothing at all" probes an empty device folder rather than a
        // missing one.
        std::filesystem::create_directories(dir / "snd");
        for (const std::string& f : c.files) {
            std::filesystem::create_directories((dir / f).parent_path());
            // Plain empty files stand in for sockets and device nodes, so the probe has to go by
            // their names and not their type.
            std::ofstream(dir / f) << "";
        }
        std::map<std::string, std::string> env = c.env;
        // The table can only say "run", as the temporary folder's path is known only now. The
        // check matters because operator[] would otherwise add the variable to cases meant to lack
        // it.
        if (env.contains("XDG_RUNTIME_DIR")) env["XDG_RUNTIME_DIR"] = (dir / "run").string();
        // Behaves like getenv: null when unset, an empty string when set but empty. The "empty
        // driver name" case needs that difference, and must still count as no driver.
        const auto lookUp = [&env](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(eng::soundDeviceMayBeThere(lookUp, (dir / "snd").string()), c.there);
    }
}
#else
// Keeps the suite visible as skipped in builds without SDL, instead of its tests just vanishing
// from the results.
TEST(SdlAudio, Skipped) { GTEST_SKIP() << "this build has no SDL (MAKEOVER_WINDOW=OFF)"; }
#endif

}  // namespace
