// The window runtime on SDL's dummy video driver (no display needed): the window scaled to fit
// with its banner strip, mouse presses arriving as touches in game pixels, Escape as the back
// key, minimising as a trip to the background, a cover (the host's video) holding the game, and
// one draw of each frame. And the loading of SDL itself failing with a line that names what is
// missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "engine/input/TouchDispatcher.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/SdlLibrary.hpp"
#include "support/LogLines.hpp"

namespace {

class WindowRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        eng::WindowConfig config;
        config.visibleSize = {768, 1024};
        m_window = eng::WindowRuntime::open(config);
        if (!m_window) GTEST_SKIP() << "SDL's dummy video driver is not available";
        eng::Stage& stage = eng::Stage::instance();
        eng::Scene* scene = eng::Scene::create();
        eng::Layer* layer = eng::Layer::create();
        scene->addChild(layer);
        auto* touches = eng::AllAtOnceTouchListener::create();
        touches->onBegan = [this](const std::vector<eng::Touch*>& t) {
            seen.push_back({'b', t[0]->locationInView()});
        };
        touches->onMoved = [this](const std::vector<eng::Touch*>& t) {
            seen.push_back({'m', t[0]->locationInView()});
        };
        touches->onEnded = [this](const std::vector<eng::Touch*>& t) {
            seen.push_back({'e', t[0]->locationInView()});
        };
        stage.touchDispatcher().add(touches, layer);
        auto* keys = eng::KeyListener::create();
        keys->onReleased = [this](eng::KeyCode k) { backs += k == eng::KeyCode::Back; };
        stage.touchDispatcher().add(keys, layer);
        stage.runWithScene(scene);
        ASSERT_TRUE(m_window->runFrame());
    }
    void TearDown() override { m_window.reset(); }

    // The window is open, so SDL is loaded.
    static void push(SDL_Event e) { eng::SdlLibrary::get()->PushEvent(&e); }
    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    static void key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.keysym.sym = k;
        push(e);
    }
    static void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        push(e);
    }

    struct Seen {
        char phase;
        eng::Vec2 view;
    };
    std::vector<Seen> seen;
    int backs = 0;
    std::unique_ptr<eng::WindowRuntime> m_window;
};

TEST_F(WindowRuntimeTest, MousePressesArriveAsTouchesInGamePixels) {
    const float s = m_window->scale();
    EXPECT_LE(s, 1.f);
    mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(100 * s), static_cast<int>(200 * s));
    mouse(SDL_MOUSEMOTION, static_cast<int>(300 * s), static_cast<int>(400 * s));
    mouse(SDL_MOUSEBUTTONUP, static_cast<int>(300 * s), static_cast<int>(400 * s));
    // A press on the banner strip under the game is not a touch, nor is its release.
    mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(10 * s), static_cast<int>(1040 * s));
    mouse(SDL_MOUSEBUTTONUP, static_cast<int>(10 * s), static_cast<int>(1040 * s));
    ASSERT_TRUE(m_window->runFrame());
    ASSERT_TRUE(m_window->runFrame());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, 'b');
    EXPECT_NEAR(seen[0].view.x, 100, 2);
    EXPECT_NEAR(seen[0].view.y, 200, 2);
    EXPECT_EQ(seen[2].phase, 'e');
    EXPECT_NEAR(seen[2].view.y, 400, 2);
}

TEST_F(WindowRuntimeTest, EscapeAndBackspaceAreTheBackKey) {
    key(SDLK_ESCAPE);
    key(SDLK_BACKSPACE);
    key(SDLK_a);
    ASSERT_TRUE(m_window->runFrame());
    ASSERT_TRUE(m_window->runFrame());
    EXPECT_EQ(backs, 2);
}

TEST_F(WindowRuntimeTest, MinimisingSendsTheGameAwayAndRestoringBringsItBack) {
    eng::Stage& stage = eng::Stage::instance();
    window(SDL_WINDOWEVENT_MINIMIZED);
    m_window->runFrame();
    EXPECT_TRUE(stage.isLoopStopped());
    const auto frames = stage.frameCount();
    m_window->runFrame();
    EXPECT_EQ(stage.frameCount(), frames);  // no frame runs in the background
    window(SDL_WINDOWEVENT_RESTORED);
    m_window->runFrame();
    EXPECT_FALSE(stage.isLoopStopped());
    // Focus lost without ever having had it (no window manager) changes nothing.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    m_window->runFrame();
    EXPECT_FALSE(stage.isLoopStopped());
}

TEST_F(WindowRuntimeTest, ACoverHoldsTheGameAndTakesTheBackKey) {
    eng::Stage& stage = eng::Stage::instance();
    int coverBacks = 0;
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    ASSERT_TRUE(m_window->runFrame());
    ASSERT_EQ(seen.size(), 1u);
    m_window->cover([&] { ++coverBacks; });
    EXPECT_TRUE(m_window->isCovered());
    EXPECT_TRUE(stage.isLoopStopped());
    // Held back while covered; the press under way was cancelled, so its release is no touch.
    mouse(SDL_MOUSEBUTTONUP, 10, 10);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    key(SDLK_ESCAPE);
    m_window->runFrame();
    EXPECT_EQ(coverBacks, 1);
    EXPECT_EQ(backs, 0);
    m_window->uncover();
    EXPECT_FALSE(stage.isLoopStopped());
    m_window->runFrame();
    EXPECT_EQ(seen.size(), 1u);
    key(SDLK_ESCAPE);
    m_window->runFrame();
    m_window->runFrame();
    EXPECT_EQ(coverBacks, 1);
    EXPECT_EQ(backs, 1);
}

TEST_F(WindowRuntimeTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    EXPECT_FALSE(m_window->runFrame());
    EXPECT_FALSE(m_window->isOpen());
}

// A node that counts the times it is drawn: the frames composed.
class Counted : public eng::Node {
public:
    void draw(eng::RenderQueue& queue, const eng::Affine& world, std::uint8_t opacity) override {
        ++draws;
        Node::draw(queue, world, opacity);
    }
    int draws = 0;
};

// The stage draws each frame the window runs once, whether the window shows it at the game's
// size (copied into its texture) or smaller (shrunk), and whether it changed or not.
TEST(WindowFrames, EachFrameIsDrawnOnce) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const eng::Size size : {eng::Size{200, 150}, eng::Size{768, 1024}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        eng::WindowConfig config;
        config.visibleSize = size;
        const std::unique_ptr<eng::WindowRuntime> window = eng::WindowRuntime::open(config);
        if (!window) GTEST_SKIP() << "SDL's dummy video driver is not available";
        EXPECT_EQ(window->scale() < 1.f, size.width > 200) << "shown shrunk";
        eng::Scene* scene = eng::Scene::create();
        eng::ColorLayer* square = eng::ColorLayer::create({250, 240, 20, 255});
        square->setContentSize({20, 20});
        scene->addChild(square);
        auto* counted = eng::createAutoreleased<Counted>();
        scene->addChild(counted);
        eng::Stage::instance().runWithScene(scene);
        for (int frame = 1; frame <= 6; ++frame) {
            if (frame % 2 == 0) square->setPosition(static_cast<float>(frame * 10), 40);
            ASSERT_TRUE(window->runFrame());
            EXPECT_EQ(counted->draws, frame);
        }
    }
}

// A library that is not there, and one that is but is not SDL: no table, and one line naming the
// library and what went wrong.
TEST(SdlLibrary, ALibraryThatCannotBeHadGivesOneLineAndNoTable) {
    struct Case {
        const char* library;
        const char* line;
    };
    for (const Case& c : {Case{"libmakeover-no-such-library.so.0",
                               "sdl: cannot load libmakeover-no-such-library.so.0: "},
                          Case{"libz.so.1", "sdl: libz.so.1 has no SDL_SetHint: "}}) {
        SCOPED_TRACE(c.library);
        const test::LogLines log;
        eng::SdlLibrary sdl;
        EXPECT_FALSE(sdl.load(c.library));
        EXPECT_EQ(sdl.CreateWindow, nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.lines()[0].starts_with(c.line)) << log.lines()[0];
    }
}

}  // namespace
