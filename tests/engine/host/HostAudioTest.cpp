// HostAudio over the desktop stand-in of the host: each audio call reaches the host's method of
// that name with its arguments (volumes clamped, effects with fresh ids), the music's state is
// answered without asking the host, and a host lacking a method is told once and hears nothing.
#include "engine/host/HostAudio.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/host/DesktopHost.hpp"
#include "support/LogLines.hpp"

namespace {

using eng::DesktopHost;
using eng::HostAudio;

// Any name would do, as the desktop host only matches it against the class its methods were added
// under.
constexpr const char* kClass = "com/example/sound/Host";

// Declares the full list that HostAudio itself publishes, so the table follows that list when it
// changes. Each test builds its HostAudio afterwards, because a missing method is noticed at
// construction.
class HostAudioTest : public ::testing::Test {
protected:
    HostAudioTest() {
        for (const HostAudio::Method& m : HostAudio::methods())
            host.addMethod(kClass, m.name, m.signature);
    }
    DesktopHost host;
};

TEST_F(HostAudioTest, EveryCallReachesTheHostsMethodWithItsArguments) {
    struct Case {
        const char* method;
        std::function<void(HostAudio&)> call;
        std::vector<std::string> args;
    };
    // The rows run in order on one HostAudio, so the effect ids 1 and 2 depend on their position.
    // The volumes 3 and -1 arrive as 1 and 0, while the effect's 1.5 and -0.5 pass unchanged. The
    // first effect gives only a name and shows the defaults: false, 1, 0 and 1.
    const Case cases[] = {
        {"playBackgroundMusic",
         [](HostAudio& a) { a.playBackgroundMusic("bg.mp3", true); },
         {"bg.mp3", "true"}},
        {"pauseBackgroundMusic", [](HostAudio& a) { a.pauseBackgroundMusic(); }, {}},
        {"resumeBackgroundMusic", [](HostAudio& a) { a.resumeBackgroundMusic(); }, {}},
        {"stopBackgroundMusic", [](HostAudio& a) { a.stopBackgroundMusic(); }, {}},
        {"setBackgroundMusicVolume",
         [](HostAudio& a) { a.setBackgroundMusicVolume(0.8f); },
         {"0.800000"}},
        {"setBackgroundMusicVolume",
         [](HostAudio& a) { a.setBackgroundMusicVolume(3.f); },
         {"1.000000"}},
        {"playEffect",
         [](HostAudio& a) { (void)a.playEffect("click.mp3"); },
         {"1", "click.mp3", "false", "1.000000", "0.000000", "1.000000"}},
        {"playEffect",
         [](HostAudio& a) { (void)a.playEffect("steam.mp3", true, 1.5f, -0.5f, 0.25f); },
         {"2", "steam.mp3", "true", "1.500000", "-0.500000", "0.250000"}},
        {"stopAllEffects", [](HostAudio& a) { a.stopAllEffects(); }, {}},
        {"pauseAllEffects", [](HostAudio& a) { a.pauseAllEffects(); }, {}},
        {"setEffectsVolume", [](HostAudio& a) { a.setEffectsVolume(-1.f); }, {"0.000000"}},
        {"shutdownAudio", [](HostAudio& a) { a.shutdown(); }, {}},
    };
    HostAudio audio(host, kClass);
    // A silent HostAudio would forward nothing and fail every row below, so the test stops here
    // instead.
    ASSERT_FALSE(audio.silent());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const std::size_t before = host.calls().size();
        c.call(audio);
        // Exactly one host call for each audio call. The assert also keeps back() from being read
        // on an empty record.
        ASSERT_EQ(host.calls().size(), before + 1);
        EXPECT_EQ(host.calls().back().className, kClass);
        EXPECT_EQ(host.calls().back().method, c.method);
        EXPECT_EQ(host.calls().back().args, c.args);
    }
    EXPECT_EQ(host.failedLookups(), 0);
}

// "Playing" is false while paused, so the game's return from the background restarts the track.
TEST_F(HostAudioTest, TheMusicsStateAndTheVolumesAreAnsweredWithoutTheHost) {
    HostAudio audio(host, kClass);
    struct Step {
        std::function<void(HostAudio&)> call;
        bool playing;
    };
    // The steps share one HostAudio, so each starts from the state the previous one left. Resume
    // brings back a paused track only: it does nothing before the first play, and nothing after a
    // stop.
    const Step steps[] = {
        {[](HostAudio& a) { a.pauseBackgroundMusic(); }, false},
        {[](HostAudio& a) { a.resumeBackgroundMusic(); }, false},
        {[](HostAudio& a) { a.playBackgroundMusic("bg.mp3", true); }, true},
        {[](HostAudio& a) { a.resumeBackgroundMusic(); }, true},
        {[](HostAudio& a) { a.pauseBackgroundMusic(); }, false},
        {[](HostAudio& a) { a.resumeBackgroundMusic(); }, true},
        {[](HostAudio& a) { a.stopBackgroundMusic(); }, false},
        {[](HostAudio& a) { a.resumeBackgroundMusic(); }, false},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].call(audio);
        // Taken after the step has made its own host calls, so only the question that follows is
        // measured.
        const std::size_t calls = host.calls().size();
        EXPECT_EQ(audio.isBackgroundMusicPlaying(), steps[i].playing);
        EXPECT_EQ(host.calls().size(), calls) << "asked the host";
    }
    audio.setEffectsVolume(0.f);
    audio.setBackgroundMusicVolume(0.5f);
    // Exact comparison is fine here, since 0 and 0.5 have exact float values and lie inside the
    // clamped range.
    EXPECT_EQ(audio.effectsVolume(), 0.f);
    EXPECT_EQ(audio.backgroundMusicVolume(), 0.5f);
    // The same file played twice still gets two ids. Which call runs first is unspecified, so only
    // their difference is checked.
    EXPECT_NE(audio.playEffect("a.mp3"), audio.playEffect("a.mp3"));
}

// Leaves out one method at a time, so each of them is shown to be required.
TEST_F(HostAudioTest, AHostLackingAMethodIsToldOnceAndHearsNothing) {
    for (const HostAudio::Method& m : HostAudio::methods()) {
        SCOPED_TRACE(std::string(m.name));
        DesktopHost partial;
        for (const HostAudio::Method& other : HostAudio::methods())
            if (other.name != m.name) partial.addMethod(kClass, other.name, other.signature);
        // Must exist before the HostAudio is built, because the one line is written during
        // construction.
        test::LogLines log;
        HostAudio audio(partial, kClass);
        EXPECT_TRUE(audio.silent());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(std::string(m.name)), std::string::npos) << log.lines()[0];
        audio.playBackgroundMusic("bg.mp3", true);
        audio.setEffectsVolume(0.f);
        // The caller still gets a usable nonzero id, so game code need not know that the sound is
        // off.
        EXPECT_NE(audio.playEffect("click.mp3"), 0u);
        // The playing state is kept by HostAudio itself and follows the calls even when no sound
        // is made.
        EXPECT_TRUE(audio.isBackgroundMusicPlaying());
        // One missing method silences them all: playBackgroundMusic is not forwarded even to a
        // host that has it.
        EXPECT_TRUE(partial.calls().empty());
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

}  // namespace
