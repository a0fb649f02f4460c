// The game as a web page runs it: the native side of the page's module. The page (host.js)
// drives it through the frame table of engine/host/HostFrame.h, as a phone's host does: start
// with the asset package's folder and the data folder (kept in the browser's storage by the
// page), step, touches, back, pause and resume. Its frames take the window's route instead of
// the table's compose (which fills fresh memory whole each time): the stage hands each frame
// to a copy sink whose surface is the canvas's pixels, kept here as RGBA bytes between frames,
// so that only the boxes that changed are written and the page puts only those on its canvas. The
// page is the host, as the activity is on a phone: the game's host calls (ads, the store page, save
// and share, the connectivity question, and its sound through HostAudio) are static methods of the
// page's JavaScript (WebHost), which plays the sound on Web Audio and draws the stand-ins. HTTP
// goes through the page's fetch (WebHttpClient) to its own origin only. One thread: the page's.
//
// Besides the table, a few entries of its own (makeover_web_*): the page's origin and feed
// address, the native callbacks by name (a watched rewarded video), and two questions a test
// or the page may ask (where a node is, what a stored key holds).
//
// Depends on the engine, the game's start-up and emscripten's JS glue.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/base/WorkerPool.hpp"
#include "engine/host/HostAudio.hpp"
#include "engine/host/HostFrame.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/render/FrameRegion.hpp"
#include "engine/render/FrameSink.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/services/Platform.hpp"
#include "engine/services/SqliteStore.hpp"
#include "engine/services/WebHost.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameStartup.hpp"

namespace {

constexpr std::string_view kTag = "web";

// The canvas's pixels: R G B A bytes, row after row, kept from frame to frame.
class CanvasSurface final : public eng::FrameSurface {
public:
    CanvasSurface(int width, int height)
        : m_width(width),
          m_height(height),
          m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {}
    [[nodiscard]] int width() const override { return m_width; }
    [[nodiscard]] int height() const override { return m_height; }
    [[nodiscard]] std::optional<eng::PixelBuffer> lock(const eng::PixelBox& box) override {
        const auto at = (static_cast<std::size_t>(box.y0) * static_cast<std::size_t>(m_width) +
                         static_cast<std::size_t>(box.x0)) *
                        4u;
        return eng::PixelBuffer{m_pixels.data() + at, box.width(), box.height(), m_width,
                                eng::PixelBuffer::Order::Rgba};
    }
    void unlock() override {}
    [[nodiscard]] const std::uint8_t* pixels() const { return m_pixels.data(); }

private:
    int m_width, m_height;
    std::vector<std::uint8_t> m_pixels;
};

struct Running {
    std::unique_ptr<game::GameStartup> startup;
    std::unique_ptr<eng::WebHost> host;
    std::unique_ptr<eng::HostAudio> audio;
    std::unique_ptr<CanvasSurface> canvas;
    std::unique_ptr<eng::CopySink> sink;
};

std::unique_ptr<Running>& running() {
    static std::unique_ptr<Running> r;
    return r;
}

struct PageSettings {
    std::string origin;   // "http://127.0.0.1:8000": the one origin the game's fetch may reach
    std::string feedUrl;  // the banner feed on that origin ("" leaves the feed unreachable)
};

PageSettings& page() {
    static PageSettings p;
    return p;
}

// The build's host class names, for the page's table of host methods.
// clang-format off
EM_JS(void, makeover_js_host_classes, (const char* activity, const char* connectivity), {
    if (Module.makeoverHost) {
        Module.makeoverHost.classes = {activity: UTF8ToString(activity),
                                       connectivity: UTF8ToString(connectivity)};
    }
});
// clang-format on

// `url` on the page's origin: the origin followed by '/' or nothing else.
bool onPageOrigin(const std::string& url, const std::string& origin) {
    if (origin.empty() || !url.starts_with(origin)) return false;
    return url.size() == origin.size() || url[origin.size()] == '/';
}

void keepOnPageOrigin(eng::HttpClient& http) {
    http.setAddressFilter([](const std::string& url) -> std::optional<std::string> {
        const PageSettings& p = page();
        const std::string target = url == game::bannerFeedUrl ? p.feedUrl : url;
        if (target.empty()) {
            eng::logLine("http", "no banner feed on this page");
            return std::nullopt;
        }
        if (!onPageOrigin(target, p.origin)) {
            eng::logf("http", "refused %s: the page fetches from its own origin only",
                      target.c_str());
            return std::nullopt;
        }
        return target;
    });
}

void stop() {
    std::unique_ptr<Running>& r = running();
    if (!r) return;
    eng::Stage::instance().setFrameSink(nullptr);
    // The application and the scenes, then the services they might call.
    r->startup->stop();
    r->startup.reset();
    r.reset();
}

std::int32_t start(const MakeoverGameConfig* config) {
    if (running()) {
        eng::logLine(kTag, "start refused: the game is already running");
        return MAKEOVER_BAD_ARGUMENT;
    }
    std::string problem = game::hostArgumentProblem(config);
    if (problem.empty()) problem = game::hostFolderProblem(*config);
    if (!problem.empty()) {
        eng::logf(kTag, "cannot start: %s", problem.c_str());
        return MAKEOVER_START_FAILED;
    }
    // The page has one thread: nothing is split over others or decoded ahead on them.
    eng::WorkerPool::setDefaultThreads(1);

    auto r = std::make_unique<Running>();
    eng::Stage& stage = eng::Stage::instance();
    stage.reset({static_cast<float>(config->width), static_cast<float>(config->height)});
    stage.setDrawingEnabled(false);

    game::StartupConfig sc = game::hostStartupConfig(*config);
    // The page's own filter keeps its fetches on its origin instead.
    sc.thisMachineOnly = false;
    // Only the stage writes the frame the page copies out: an unchanged one is left as it is.
    sc.compositor = game::StartupConfig::Compositor{true, 1};
    r->startup = std::make_unique<game::GameStartup>(sc);
    // The page's callbacks reach the game between its steps, as a phone's host thread's do.
    game::runForHost(*r->startup);
    keepOnPageOrigin(r->startup->services().http());
    makeover_js_host_classes(game::AppActivityClassName, game::ConnectivityClassName);
    r->host = std::make_unique<eng::WebHost>();
    r->audio = std::make_unique<eng::HostAudio>(*r->host, game::AppActivityClassName);
    eng::Services installed = stage.services();
    installed.host = r->host.get();
    installed.audio = r->audio.get();
    stage.setServices(installed);
    r->canvas = std::make_unique<CanvasSurface>(config->width, config->height);
    r->sink = std::make_unique<eng::CopySink>(*r->canvas);
    stage.setFrameSink(r->sink.get());

    game::GameStartup& startup = *r->startup;
    running() = std::move(r);
    if (!startup.launch()) {
        eng::logLine(kTag, "cannot start: the game did not launch");
        stop();
        return MAKEOVER_START_FAILED;
    }
    return MAKEOVER_OK;
}

std::int32_t step(double seconds) {
    if (!running()) return MAKEOVER_NOT_STARTED;
    return eng::HostFrame::step(seconds);
}

std::int32_t compose(const MakeoverPixelBuffer* target) {
    if (!running()) return MAKEOVER_NOT_STARTED;
    return eng::HostFrame::compose(target);
}

void touch(std::int32_t phase, std::int32_t id, float x, float y) {
    if (running()) eng::HostFrame::touch(phase, id, x, y);
}
void back() {
    if (running()) eng::HostFrame::back();
}
void pause() {
    if (running()) eng::HostFrame::pause();
}
void resume() {
    if (running()) eng::HostFrame::resume();
}

}  // namespace

extern "C" {

// The frame table of HostFrame.h, for the page to call through.
EMSCRIPTEN_KEEPALIVE const MakeoverFrameApi* makeover_web_frame_api() {
    static const MakeoverFrameApi table = {
        MAKEOVER_FRAME_API_VERSION, &start, &step, &compose, &touch, &back, &pause, &resume, &stop,
    };
    return &table;
}

// Draws the running scene onto the canvas's pixels (makeover_web_canvas_pixels) and says which
// of them changed: as many boxes as it returns, each x0, y0, x1, y1 (pixels [x0, x1) × [y0, y1))
// in `boxes`, which holds kMaxBoxes of them; 0 when nothing changed, or no game runs.
EMSCRIPTEN_KEEPALIVE int makeover_web_draw(int* boxes) {
    if (!running() || !boxes) return 0;
    eng::Stage::instance().drawNow();
    const eng::FrameRegion written = running()->sink->takeWritten();
    int n = 0;
    for (const eng::PixelBox& b : written.boxes()) {
        if (n == eng::FrameRegion::kMaxBoxes) break;
        boxes[4 * n] = b.x0;
        boxes[4 * n + 1] = b.y0;
        boxes[4 * n + 2] = b.x1;
        boxes[4 * n + 3] = b.y1;
        ++n;
    }
    return n;
}

// How many boxes makeover_web_draw may hand back at most.
EMSCRIPTEN_KEEPALIVE int makeover_web_max_boxes() { return eng::FrameRegion::kMaxBoxes; }

// The canvas's pixels, R G B A bytes of the game's frame size, row after row; null when no
// game runs. They stay where they are until the game stops.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* makeover_web_canvas_pixels() {
    return running() ? running()->canvas->pixels() : nullptr;
}

// The page's origin and the feed's address on it; before start.
EMSCRIPTEN_KEEPALIVE void makeover_web_set_page(const char* origin, const char* feedUrl) {
    page().origin = origin ? origin : "";
    page().feedUrl = feedUrl ? feedUrl : "";
}

// The host's native callback `name` (the activity's native methods: the rewarded video watched,
// the internet message), run at the game's next step; 0 when the game has no handler for it.
EMSCRIPTEN_KEEPALIVE int makeover_web_callback(const char* name) {
    if (!running() || !name) return 0;
    const std::string_view n(name);
    if (n != game::kRewardCallback && n != game::kInternetMessageCallback) {
        eng::logf(kTag, "no native callback named %s", name);
        return 0;
    }
    return eng::NativeCallbacks::invokeFromHost(n) ? 1 : 0;
}

// Where the centre of the first node named `name` of the screen is, moved by (dx, dy) in the
// scene's points, in frame pixels, into xy[0], xy[1]; 0 when there is no such node. A scenario
// script's `node NAME+DX,DY`.
EMSCRIPTEN_KEEPALIVE int makeover_web_node_point(const char* name, float dx, float dy, float* xy) {
    if (!running() || !name || !xy) return 0;
    const eng::Stage& stage = eng::Stage::instance();
    eng::Node* node = eng::findNode(stage.currentScene(), name);
    if (!node) return 0;
    const eng::Rect box = node->worldBoundingBox();
    const eng::Vec2 at = stage.sceneToView({box.midX() + dx, box.midY() + dy});
    xy[0] = at.x;
    xy[1] = at.y;
    return 1;
}

// The stored value of `key` as text ("true", "12", the string), or "" when it was never set.
// Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* makeover_web_key(const char* key) {
    static std::string value;
    value.clear();
    if (!running() || !key) return value.c_str();
    for (const eng::KeyValueStore::Entry& e : running()->startup->services().store().entries()) {
        if (e.key == key) value = e.text;
    }
    return value.c_str();
}

}  // extern "C"
