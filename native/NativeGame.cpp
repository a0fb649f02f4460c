#include "native/NativeGame.hpp"

#include <memory>
#include <string>

#include "engine/base/Log.hpp"
#include "engine/host/HostAudio.hpp"
#include "engine/host/HostFrame.hpp"
#include "engine/host/jni/JniHost.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/Platform.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameStartup.hpp"

namespace native {
namespace {

constexpr std::string_view kTag = "native";

struct Running {
    std::unique_ptr<game::GameStartup> startup;
    std::unique_ptr<eng::JniHost> jniHost;
    std::unique_ptr<eng::HostAudio> audio;
    eng::Size size;
};

std::unique_ptr<Running>& running() {
    static std::unique_ptr<Running> r;
    return r;
}

// The thread that started the game; only it gets past refusal().
eng::HostThread& hostThread() {
    static eng::HostThread thread;
    return thread;
}

// MAKEOVER_OK when the calling thread may go on into the game; else what to answer, without
// anything of the game touched (not even `running()`, which the game's thread may be changing).
std::int32_t refusal() {
    eng::HostThread& thread = hostThread();
    if (thread.isHolder()) return MAKEOVER_OK;
    if (thread.isFree()) return MAKEOVER_NOT_STARTED;
    if (thread.firstRefusal()) {
        // Said on the game's thread, whose log it is (the queue is the one thing of the stage
        // made for other threads).
        eng::Stage::instance().runOnMainThread([] {
            eng::logLine(kTag,
                         "a call of the frame table from a second thread was refused: a host "
                         "calls it from one thread only");
        });
    }
    return MAKEOVER_WRONG_THREAD;
}

std::int32_t step(double seconds) {
    if (const std::int32_t refused = refusal(); refused != MAKEOVER_OK) return refused;
    if (!running()) return MAKEOVER_NOT_STARTED;
    return eng::HostFrame::step(seconds);
}

std::int32_t compose(const MakeoverPixelBuffer* target) {
    if (const std::int32_t refused = refusal(); refused != MAKEOVER_OK) return refused;
    if (!running()) return MAKEOVER_NOT_STARTED;
    return eng::HostFrame::compose(target);
}

// Input and foreground changes before a start (or after a stop), or from another thread, have
// no game to reach.
bool reachable() { return refusal() == MAKEOVER_OK && running(); }

void touch(std::int32_t phase, std::int32_t id, float x, float y) {
    if (reachable()) eng::HostFrame::touch(phase, id, x, y);
}
void back() {
    if (reachable()) eng::HostFrame::back();
}
void pause() {
    if (reachable()) eng::HostFrame::pause();
}
void resume() {
    if (reachable()) eng::HostFrame::resume();
}

}  // namespace

std::int32_t NativeGame::start(const MakeoverGameConfig* config) {
    // The thread that starts the game is the one it runs on until it is stopped.
    if (!hostThread().claim()) return refusal();
    const std::int32_t result = startOnThisThread(config);
    if (!running()) hostThread().release();
    return result;
}

std::int32_t NativeGame::startOnThisThread(const MakeoverGameConfig* config) {
    if (running()) {
        eng::logLine(kTag, "start refused: the game is already running");
        return MAKEOVER_BAD_ARGUMENT;
    }
    if (const std::string problem = game::hostArgumentProblem(config); !problem.empty()) {
        eng::logf(kTag, "start refused: %s", problem.c_str());
        return MAKEOVER_BAD_ARGUMENT;
    }
    if (const std::string problem = game::hostFolderProblem(*config); !problem.empty()) {
        eng::logf(kTag, "cannot start: %s", problem.c_str());
        return MAKEOVER_START_FAILED;
    }

    auto r = std::make_unique<Running>();
    r->size = {static_cast<float>(config->width), static_cast<float>(config->height)};
    eng::Stage& stage = eng::Stage::instance();
    stage.reset(r->size);
    // Frames are drawn when the host asks for one, not in every step.
    stage.setDrawingEnabled(false);

    r->startup = std::make_unique<game::GameStartup>(game::hostStartupConfig(*config));
    game::runForHost(*r->startup);
    if (JavaVM* vm = eng::JniHost::loadedVm()) {
        r->jniHost = std::make_unique<eng::JniHost>(vm);
        // The phone's sound is the activity's: its players, reached through the bridge.
        r->audio = std::make_unique<eng::HostAudio>(*r->jniHost, game::AppActivityClassName);
        eng::Services services = stage.services();
        services.host = r->jniHost.get();
        services.audio = r->audio.get();
        stage.setServices(services);
    } else {
        eng::logLine(kTag, "no Java VM loaded the library: the desktop host stands in");
    }

    game::GameStartup& startup = *r->startup;
    running() = std::move(r);
    if (!startup.launch()) {
        eng::logLine(kTag, eng::Application::instance()
                               ? "cannot start: the game did not launch"
                               : "cannot start: the game made no application");
        tearDown();
        return MAKEOVER_START_FAILED;
    }
    // The phone composes every frame: its first one draws into touched memory.
    stage.prepareFrame();
    return MAKEOVER_OK;
}

void NativeGame::stop() {
    if (refusal() != MAKEOVER_OK) return;
    std::unique_ptr<Running>& r = running();
    if (r) tearDown();
    // Nothing of the game runs any more: another thread may start it now.
    hostThread().release();
}

void NativeGame::tearDown() {
    std::unique_ptr<Running>& r = running();
    // The application and the scenes, then the services they might call, then the callbacks;
    // the activity's sound after all of them.
    r->startup->stop();
    r->startup.reset();
    r->audio.reset();
    r->jniHost.reset();
    r.reset();
}

bool NativeGame::isRunning() { return hostThread().isHolder() && running() != nullptr; }

std::int32_t NativeGame::status() {
    if (const std::int32_t refused = refusal(); refused != MAKEOVER_OK) return refused;
    return running() ? MAKEOVER_OK : MAKEOVER_NOT_STARTED;
}

const MakeoverFrameApi& NativeGame::api() {
    static const MakeoverFrameApi table = {
        MAKEOVER_FRAME_API_VERSION,
        &NativeGame::start,
        &step,
        &compose,
        &touch,
        &back,
        &pause,
        &resume,
        &NativeGame::stop,
    };
    return table;
}

}  // namespace native
