// The SDL2 window runtime. The stage draws each frame in its loop, as for a phone's host, and
// hands the frame with its changed rows to the window's frame sink: the rows are copied into
// the locked rows of a streaming texture (CopySink), which is scaled onto the window, or, on the
// software renderer with a window smaller than the game, shrunk into a texture of the window's
// size (ShrinkSink), so that presenting it is a copy: SDL's own stretch of the whole frame,
// every frame, cost more than drawing it. The stage times its draw for the statistics.
//
// The window's own cost is kept small: a frame whose draw list did not change is neither
// composed (the stage's renderer leaves it) nor handed over, and the window is presented again
// only when something on it changed (the game's frame, what the owner's overlay draws, an
// exposure). Between frames the loop sleeps, or waits for the display's refresh on
// a renderer that has one. A GL renderer that is itself software (Mesa's llvmpipe under a
// virtual X server) is not taken: its threads would cost more than the whole game, where the
// software renderer is a copy onto the window's shared-memory image.
//
// SDL2 is loaded when the first window opens (SdlLibrary), not linked: a run that never opens
// one does not pay for mapping it and the libraries it brings.
#include "engine/runtime/WindowRuntime.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/FrameSink.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/SdlLibrary.hpp"

namespace eng {
namespace {

// Why the application is in the background; it returns to the foreground when none is left.
enum BackgroundReason : unsigned { kWindowAway = 1u, kCovered = 2u };

// Mesa's GL rasterisers that run on the CPU.
bool isSoftwareGl(const SdlLibrary& sdl, SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (sdl.GetRendererInfo(renderer, &info) != 0 ||
        !std::string_view(info.name).starts_with("opengl"))
        return false;
    // The renderer's context is current; glGetString is all that is asked of GL.
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    const std::string_view text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (text.find(soft) != std::string_view::npos) return true;
    }
    return false;
}

// An engine image as a texture of straight-alpha words, which every renderer blends (the
// software one has no premultiplied blend mode); nullptr when the renderer cannot make it.
SDL_Texture* textureOf(const SdlLibrary& sdl, SDL_Renderer* renderer, const Image& image) {
    std::vector<std::uint32_t> straight(
        image.pixels(), image.pixels() + static_cast<std::size_t>(image.width()) *
                                             static_cast<std::size_t>(image.height()));
    for (std::uint32_t& word : straight) {
        const std::uint32_t a = word >> 24;
        if (a == 0 || a == 255) continue;
        const auto channel = [&](int shift) {
            return std::min<std::uint32_t>(255, (((word >> shift) & 0xFFu) * 255 + a / 2) / a)
                   << shift;
        };
        word = (a << 24) | channel(16) | channel(8) | channel(0);
    }
    SDL_Texture* texture =
        sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          image.width(), image.height());
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture || sdl.LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        if (texture) sdl.DestroyTexture(texture);
        return nullptr;
    }
    const auto width = static_cast<std::size_t>(image.width());
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(straight.data() + static_cast<std::size_t>(y) * width, width,
                    reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch));
    }
    sdl.UnlockTexture(texture);
    sdl.SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// A streaming texture as the surface of the window's frames: SDL hands out the memory of the
// locked rows and, on a GL renderer, uploads only those.
class TextureSurface final : public FrameSurface {
public:
    TextureSurface(const SdlLibrary& sdl, SDL_Texture* texture, int width, int height)
        : m_sdl(sdl), m_texture(texture), m_width(width), m_height(height) {}
    [[nodiscard]] int width() const override { return m_width; }
    [[nodiscard]] int height() const override { return m_height; }
    [[nodiscard]] std::optional<PixelBuffer> lock(RowBand rows) override {
        const SDL_Rect rect{0, rows.first, m_width, rows.second - rows.first};
        void* pixels = nullptr;
        int pitch = 0;
        if (m_sdl.LockTexture(m_texture, &rect, &pixels, &pitch) != 0) {
            if (!std::exchange(m_saidLock, true)) {
                logf("window", "cannot lock the frame texture: %s", m_sdl.GetError());
            }
            return std::nullopt;
        }
        m_saidLock = false;
        return PixelBuffer{pixels, m_width, rect.h, pitch / 4, PixelBuffer::Order::Bgra};
    }
    void unlock() override { m_sdl.UnlockTexture(m_texture); }

private:
    const SdlLibrary& m_sdl;
    SDL_Texture* m_texture;
    int m_width, m_height;
    bool m_saidLock = false;  // said since the last lock that worked
};

// The overlay's drawing onto the renderer, noting whether any of it lands on the game.
class Painter final : public WindowPainter {
public:
    Painter(const SdlLibrary& sdl, SDL_Renderer* renderer, const std::vector<SDL_Texture*>& images,
            Rect game, Rect strip)
        : m_sdl(sdl), m_renderer(renderer), m_images(images), m_game(game), m_strip(strip) {}
    [[nodiscard]] Rect gameArea() const override { return m_game; }
    [[nodiscard]] Rect stripArea() const override { return m_strip; }
    void fill(const Rect& area, Color4B c) override;
    void image(int id, const Rect& source, const Rect& target) override;
    [[nodiscard]] bool drewOverGame() const { return m_overGame; }

private:
    void note(const Rect& area) {
        m_overGame = m_overGame || (area.size.width > 0 && area.size.height > 0 &&
                                    area.minX() < m_game.maxX() && m_game.minX() < area.maxX() &&
                                    area.minY() < m_game.maxY() && m_game.minY() < area.maxY());
    }
    const SdlLibrary& m_sdl;
    SDL_Renderer* m_renderer;
    const std::vector<SDL_Texture*>& m_images;
    Rect m_game;
    Rect m_strip;
    bool m_overGame = false;
};

void Painter::fill(const Rect& area, Color4B c) {
    m_sdl.SetRenderDrawBlendMode(m_renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    m_sdl.SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
    const SDL_FRect r{area.minX(), area.minY(), area.size.width, area.size.height};
    m_sdl.RenderFillRectF(m_renderer, &r);
    note(area);
}

void Painter::image(int id, const Rect& source, const Rect& target) {
    ENG_ASSERT(id >= 0 && static_cast<std::size_t>(id) < m_images.size(),
               "an image the window did not make");
    SDL_Texture* texture = m_images[static_cast<std::size_t>(id)];
    const SDL_Rect from{static_cast<int>(std::lround(source.minX())),
                        static_cast<int>(std::lround(source.minY())),
                        static_cast<int>(std::lround(source.size.width)),
                        static_cast<int>(std::lround(source.size.height))};
    const SDL_FRect to{target.minX(), target.minY(), target.size.width, target.size.height};
    m_sdl.RenderCopyF(m_renderer, texture, &from, &to);
    note(target);
}

}  // namespace

struct WindowRuntime::Impl {
    explicit Impl(const SdlLibrary& library) : sdl(library) {}

    const SdlLibrary& sdl;
    WindowConfig config;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The frame at the window's size, when the software renderer shows it smaller.
    SDL_Texture* shrunk = nullptr;
    // What the window shows of the game (`texture` or `shrunk`) and its size, and the sink the
    // stage hands its frames to, which writes them there.
    SDL_Texture* gameTexture = nullptr;
    int shownW = 0, shownH = 0;
    std::unique_ptr<TextureSurface> surface;
    std::unique_ptr<SurfaceSink> sink;
    bool vsync = false;
    bool software = false;  // the software renderer: the window's image keeps what it shows
    float scale = 1.f;
    int gameW = 0, gameH = 0, bannerH = 0;
    bool open = true;
    bool hadFocus = false;
    unsigned background = 0;
    bool covered = false;
    std::function<void()> coveredBack;
    std::function<void(WindowPainter&)> overlay;
    std::vector<SDL_Texture*> images;
    bool mouseDown = false;
    Vec2 lastMouse;
    std::unordered_map<SDL_FingerID, int> fingers;
    int nextFinger = 1;
    std::function<void(int)> functionKeys;
    std::function<void(const WindowInput&)> observer;
    FrameStats stats;
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
    // What the window shows now, to present again only when something changed: whole when
    // dirty, else only the game's changed rows, unless the overlay drew over the game.
    bool dirty = true;
    bool overlayOverGame = false;

    ~Impl() {
        for (SDL_Texture* image : images) {
            if (image) sdl.DestroyTexture(image);
        }
        if (shrunk) sdl.DestroyTexture(shrunk);
        if (texture) sdl.DestroyTexture(texture);
        if (renderer) sdl.DestroyRenderer(renderer);
        if (window) sdl.DestroyWindow(window);
        sdl.QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last user of SDL also lets it release what it keeps process-wide (D-Bus).
        if (sdl.WasInit(SDL_INIT_EVERYTHING) == 0) sdl.Quit();
    }

    void setBackground(unsigned reason, bool on);
    void queueTouch(TouchPhase phase, int id, Vec2 view) {
        Stage::instance().queueTouch(phase, id, view);
        if (observer) observer({WindowInput::Kind::Touch, phase, id, view});
    }
    void tell(WindowInput::Kind kind) {
        if (observer) observer({kind, TouchPhase::Began, 0, {}});
    }
    void handle(const SDL_Event& e);
    [[nodiscard]] Vec2 toView(float windowX, float windowY) const {
        return {windowX / scale, windowY / scale};
    }
    [[nodiscard]] bool insideGame(Vec2 view) const {
        return view.x >= 0 && view.y >= 0 && view.x < static_cast<float>(gameW) &&
               view.y < static_cast<float>(gameH);
    }
    void cancelTouches();
    // Presents the window; the shown texture holds a new frame whose rows `rows` changed, or
    // none.
    void render(bool newFrame, RowBand rows);
};

void WindowRuntime::Impl::setBackground(unsigned reason, bool on) {
    const unsigned before = background;
    background = on ? (background | reason) : (background & ~reason);
    if ((before == 0) == (background == 0)) return;
    tell(background != 0 ? WindowInput::Kind::Background : WindowInput::Kind::Foreground);
    if (background != 0) {
        Application::enterBackground();
    } else {
        Application::enterForeground();
    }
}

void WindowRuntime::Impl::handle(const SDL_Event& e) {
    Stage& stage = Stage::instance();
    const bool inputHeld = covered || background != 0;
    switch (e.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    open = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    hadFocus = true;
                    setBackground(kWindowAway, false);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    dirty = true;
                    setBackground(kWindowAway, false);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    dirty = true;
                    break;
                // Without a window manager (a virtual X server) focus may never arrive; only a
                // window that had focus can lose it.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (hadFocus) setBackground(kWindowAway, true);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    setBackground(kWindowAway, true);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (const Vec2 v =
                    toView(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                !inputHeld && insideGame(v)) {
                mouseDown = true;
                lastMouse = v;
                queueTouch(TouchPhase::Began, 0, v);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
            lastMouse = toView(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            queueTouch(TouchPhase::Moved, 0, lastMouse);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (mouseDown) {
                mouseDown = false;
                queueTouch(TouchPhase::Ended, 0,
                           toView(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = 0, h = 0;
            sdl.GetWindowSize(window, &w, &h);
            const Vec2 v =
                toView(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
            auto it = fingers.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (inputHeld || !insideGame(v) || it != fingers.end()) break;
                it = fingers.emplace(e.tfinger.fingerId, nextFinger++).first;
                queueTouch(TouchPhase::Began, it->second, v);
            } else if (it != fingers.end()) {
                const bool up = e.type == SDL_FINGERUP;
                queueTouch(up ? TouchPhase::Ended : TouchPhase::Moved, it->second, v);
                if (up) fingers.erase(it);
            }
            break;
        }
        case SDL_KEYUP: {
            const SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK) {
                if (covered) {
                    // The cover's to answer (closing a video early); it may uncover.
                    if (const std::function<void()> back = coveredBack) back();
                } else if (!inputHeld) {
                    stage.queueKeyRelease(KeyCode::Back);
                    tell(WindowInput::Kind::Back);
                }
            } else if (key >= SDLK_F1 && key <= SDLK_F12 && functionKeys) {
                functionKeys(static_cast<int>(key - SDLK_F1) + 1);
            }
            break;
        }
        default:
            break;
    }
}

void WindowRuntime::Impl::cancelTouches() {
    // A press that was under way when the game was covered never ends on the game.
    if (mouseDown) queueTouch(TouchPhase::Cancelled, 0, lastMouse);
    mouseDown = false;
    for (const auto& [finger, id] : fingers) queueTouch(TouchPhase::Cancelled, id, lastMouse);
    fingers.clear();
}

void WindowRuntime::Impl::render(bool newFrame, RowBand rows) {
    // What the window shows of the game: the frame itself, or the frame shrunk.
    SDL_Texture* const game = gameTexture;
    const bool shrink = gameTexture == shrunk;
    SDL_Rect changed{0, 0, 0, 0};
    if (newFrame) {
        const int y0 = std::clamp(rows.first, 0, shownH);
        const int y1 = std::clamp(rows.second, y0, shownH);
        changed = {0, y0, shownW, y1 - y0};
    }
    // Only the game's frame changed, under nothing: on the software renderer the window's
    // image still shows the rest, so only the changed rows are copied.
    if (software && (scale == 1.f || shrink) && !dirty && !overlayOverGame) {
        if (changed.h > 0) sdl.RenderCopy(renderer, game, &changed, &changed);
        sdl.RenderPresent(renderer);
        return;
    }
    dirty = false;
    const float w = shrink ? static_cast<float>(shownW) : static_cast<float>(gameW) * scale;
    const float h = shrink ? static_cast<float>(shownH) : static_cast<float>(gameH) * scale;
    const float bh = static_cast<float>(bannerH) * scale;
    // The game's frame over black (the strip's colour when the overlay draws none).
    sdl.SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    sdl.SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const SDL_FRect whole{0, 0, w, h + bh};
    sdl.RenderFillRectF(renderer, &whole);
    const SDL_FRect dst{0, 0, w, h};
    sdl.RenderCopyF(renderer, game, nullptr, &dst);
    Painter painter(sdl, renderer, images, {0, 0, w, h}, {0, h, w, bh});
    if (overlay) overlay(painter);
    overlayOverGame = painter.drewOverGame();
    sdl.RenderPresent(renderer);
}

std::unique_ptr<WindowRuntime> WindowRuntime::open(const WindowConfig& config) {
    checkConfig(config);
    // A missing SDL2 has been logged; the caller takes it as video that cannot start.
    const SdlLibrary* library = SdlLibrary::get();
    if (!library) return nullptr;
    const SdlLibrary& sdl = *library;
    sdl.SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    sdl.SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The software renderer draws into the window's own image, not through a GL texture.
    sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (sdl.InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logf("window", "cannot start SDL video: %s", sdl.GetError());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(sdl);
    impl->config = config;
    impl->gameW = static_cast<int>(config.visibleSize.width);
    impl->gameH = static_cast<int>(config.visibleSize.height);
    impl->bannerH = static_cast<int>(std::lround(
        config.bannerHeight > 0 ? config.bannerHeight : config.visibleSize.width * 90.f / 768.f));

    SDL_Rect usable{0, 0, impl->gameW, impl->gameH + impl->bannerH};
    if (sdl.GetDisplayUsableBounds(0, &usable) != 0) {
        usable = {0, 0, impl->gameW, impl->gameH + impl->bannerH};
    }
    impl->scale =
        std::min({1.f, static_cast<float>(usable.w) / static_cast<float>(impl->gameW),
                  static_cast<float>(usable.h) / static_cast<float>(impl->gameH + impl->bannerH)});
    const int winW =
        std::max(1, static_cast<int>(std::floor(static_cast<float>(impl->gameW) * impl->scale)));
    const int winH =
        std::max(1, static_cast<int>(
                        std::floor(static_cast<float>(impl->gameH + impl->bannerH) * impl->scale)));
    impl->window = sdl.CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, winW, winH, SDL_WINDOW_SHOWN);
    if (!impl->window) {
        logf("window", "cannot open a window: %s", sdl.GetError());
        return nullptr;
    }
    impl->renderer =
        sdl.CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (impl->renderer && isSoftwareGl(sdl, impl->renderer)) {
        sdl.DestroyRenderer(impl->renderer);
        impl->renderer = nullptr;
    }
    if (impl->renderer) {
        impl->vsync = true;
    } else {
        impl->renderer = sdl.CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
        impl->software = true;
    }
    if (!impl->renderer) {
        logf("window", "cannot create a renderer: %s", sdl.GetError());
        return nullptr;
    }
    // Bytes B, G, R, A in memory: the engine's own pixels, and the layout of the window's
    // surface, so neither the hand-over nor the present converts a pixel. Where the window's
    // words have no alpha (X11's 24-bit visuals) the textures take its format, the same bytes
    // with the alpha byte unused, so that SDL copies rows rather than converting pixels.
    const Uint32 windowFormat = sdl.GetWindowPixelFormat(impl->window);
    const Uint32 frameFormat = windowFormat == SDL_PIXELFORMAT_RGB888
                                   ? windowFormat
                                   : static_cast<Uint32>(SDL_PIXELFORMAT_BGRA32);
    impl->texture = sdl.CreateTexture(impl->renderer, frameFormat, SDL_TEXTUREACCESS_STREAMING,
                                      impl->gameW, impl->gameH);
    if (!impl->texture) {
        logf("window", "cannot create the frame texture: %s", sdl.GetError());
        return nullptr;
    }
    // The frame is shown as colour only, as a frame grab shows it: no blending over the black
    // under it (which would also cost a blend per pixel on the software renderer).
    sdl.SetTextureBlendMode(impl->texture, SDL_BLENDMODE_NONE);
    if (impl->software && impl->scale < 1.f) {
        const int w = std::min(winW, impl->gameW);
        const int h =
            std::clamp(static_cast<int>(std::floor(static_cast<float>(impl->gameH) * impl->scale)),
                       1, impl->gameH);
        impl->shrunk =
            sdl.CreateTexture(impl->renderer, frameFormat, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (impl->shrunk) {
            sdl.SetTextureBlendMode(impl->shrunk, SDL_BLENDMODE_NONE);
            impl->surface = std::make_unique<TextureSurface>(sdl, impl->shrunk, w, h);
            impl->sink = std::make_unique<ShrinkSink>(*impl->surface, impl->gameW, impl->gameH);
            impl->gameTexture = impl->shrunk;
            impl->shownW = w;
            impl->shownH = h;
        } else {
            // SDL stretches the frame itself then.
            logf("window", "cannot create the shrunk frame texture: %s", sdl.GetError());
        }
    }
    if (!impl->sink) {
        impl->surface =
            std::make_unique<TextureSurface>(sdl, impl->texture, impl->gameW, impl->gameH);
        impl->sink = std::make_unique<CopySink>(*impl->surface);
        impl->gameTexture = impl->texture;
        impl->shownW = impl->gameW;
        impl->shownH = impl->gameH;
    }
    SDL_RendererInfo info{};
    if (sdl.GetRendererInfo(impl->renderer, &info) == 0) logf("window", "renderer %s", info.name);
    logf("window", "window %dx%d (game %dx%d at scale %.3f)", winW, winH, impl->gameW, impl->gameH,
         static_cast<double>(impl->scale));

    Stage& stage = Stage::instance();
    stage.reset(config.visibleSize);
    // Nothing but the stage writes into its frame here. Bands on the default policy: only
    // frames of a tablet's size are split.
    stage.renderer().setSkipUnchanged(true);
    stage.renderer().setThreads(0);
    // The stage draws every frame it runs (a reset stage draws) and hands it over here.
    stage.setFrameSink(impl->sink.get());
    stage.setDrawTimed(config.collectStats);
    return std::unique_ptr<WindowRuntime>(new WindowRuntime(std::move(impl)));
}

WindowRuntime::WindowRuntime(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

WindowRuntime::~WindowRuntime() {
    Stage::instance().renderer().setSkipUnchanged(false);
    Stage::instance().reset(m_impl->config.visibleSize);
}

Stage& WindowRuntime::stage() const { return Stage::instance(); }

bool WindowRuntime::isOpen() const { return m_impl->open; }

float WindowRuntime::scale() const { return m_impl->scale; }

std::string WindowRuntime::videoDriver() const {
    const char* driver = m_impl->sdl.GetCurrentVideoDriver();
    return driver ? driver : "";
}

bool WindowRuntime::runFrame() {
    Impl& im = *m_impl;
    Stage& stage = Stage::instance();
    if (!im.open || stage.hasEnded()) return false;

    SDL_Event e;
    while (im.sdl.PollEvent(&e)) im.handle(e);
    if (!im.open) return false;

    const auto start = std::chrono::steady_clock::now();
    const double measured = std::chrono::duration<double>(start - im.lastFrame).count();
    im.lastFrame = start;
    const double dt = std::clamp(measured, 0.0, im.config.maxDt);
    const double gameDt = im.config.fixedDt > 0 ? im.config.fixedDt : dt;

    FrameTimer timer;
    const std::uint64_t before = stage.frameCount();
    stage.frame(gameDt);
    const double total = timer.lap();
    const bool ran = stage.frameCount() != before;
    // The rows of the shown texture the sink wrote since the last present: this frame's changed
    // rows, and those of a frame grab drawn between frames.
    const RowBand rows = im.sink->takeWritten();
    const bool newFrame = rows.first < rows.second;
    if (ran && im.config.collectStats) {
        const double draw = stage.lastDrawSeconds();
        im.stats.add({total - draw, draw, total},
                     im.config.statsGroup ? im.config.statsGroup() : std::string(),
                     stage.textureCache().bytes());
    }
    if (newFrame || im.dirty) im.render(newFrame, rows);

    // Pace to the frame interval when the renderer does not wait for the display; a fixed step
    // never runs ahead of the wall clock on a display faster than it.
    if (!im.vsync || im.config.fixedDt > 0) {
        const auto target =
            std::chrono::duration<double>(std::max(stage.frameInterval(), im.config.fixedDt));
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent < target) std::this_thread::sleep_for(target - spent);
    }
    return im.open && !stage.hasEnded();
}

void WindowRuntime::run() {
    while (runFrame()) {
    }
}

int WindowRuntime::addImage(const Image& image) {
    Impl& im = *m_impl;
    SDL_Texture* texture = image.empty() ? nullptr : textureOf(im.sdl, im.renderer, image);
    if (!texture) {
        logf("window", "cannot make a %dx%d image for the window: %s", image.width(),
             image.height(), image.empty() ? "it is empty" : im.sdl.GetError());
        return -1;
    }
    im.images.push_back(texture);
    return static_cast<int>(im.images.size() - 1);
}

void WindowRuntime::setOverlay(std::function<void(WindowPainter&)> draw) {
    m_impl->overlay = std::move(draw);
    m_impl->dirty = true;
}

void WindowRuntime::redrawOverlay() { m_impl->dirty = true; }

void WindowRuntime::cover(std::function<void()> back) {
    Impl& im = *m_impl;
    im.coveredBack = std::move(back);
    if (im.covered) return;
    im.covered = true;
    im.cancelTouches();
    im.setBackground(kCovered, true);
    im.dirty = true;
}

void WindowRuntime::uncover() {
    Impl& im = *m_impl;
    im.coveredBack = {};
    if (!im.covered) return;
    im.covered = false;
    im.setBackground(kCovered, false);
    // What covered the game is gone: the game's frame is shown whole again.
    im.dirty = true;
}

bool WindowRuntime::isCovered() const { return m_impl->covered; }

void WindowRuntime::setFunctionKeyHandler(std::function<void(int)> handler) {
    m_impl->functionKeys = std::move(handler);
}

void WindowRuntime::setInputObserver(std::function<void(const WindowInput&)> observer) {
    m_impl->observer = std::move(observer);
}

const FrameStats& WindowRuntime::stats() const { return m_impl->stats; }

}  // namespace eng
