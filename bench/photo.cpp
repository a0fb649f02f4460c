// The photo chain's two file writes on the real screens at 768 × 1024, with the game's assets:
// - the dress-up snapshot as the camera button takes it (stamp, canvas, backdrop and character
//   drawn, JPEG encoded and written through the engine's end-of-frame save), against a bare
//   TurboJPEG encode of the same pixels plus one frame's draw of the screen; target: at most
//   1.5 times the bare figure;
// - the photo screen's save of the whole screen as PNG through the engine (target: 60 ms),
//   and the zlib level × PNG filter grid it was chosen from, encoded by libpng directly from
//   the saved screen's pixels (time and size per cell).
// The data folder lives in /dev/shm when there is one, so that fsync does not measure the disk.
// Run the release build: build/release/bench/bench_photo.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <bit>
#include <csetjmp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "game/Game.hpp"
#include "game/activities/dressup/Dressup.hpp"
#include "game/app/GameStartup.hpp"
#include "game/app/GameState.hpp"
#include "game/screens/LastScreen.hpp"

namespace {

namespace fs = std::filesystem;

std::string scratchDir() {
    const std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string dir = base + "/bench-photo-XXXXXX";
    return mkdtemp(dir.data()) ? dir : std::string();
}

// The game's services on a headless stage of the design size, and one screen on it.
struct Game {
    eng::HeadlessRuntime rt{{game::kDesignSize}};
    std::string dir = scratchDir();
    std::unique_ptr<game::GameStartup> startup;

    Game() {
        game::StartupConfig config;
        config.services.dataDir = dir;
        config.services.assetPaths = {MAKEOVER_BENCH_ASSETS};
        startup = std::make_unique<game::GameStartup>(config);
        game::registerScreens();
    }
    ~Game() {
        startup.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    template <class Screen>
    Screen* open() {
        eng::Stage::instance().runWithScene(Screen::createScene());
        rt.runFrames(40);  // entered, the photo screen's spin-in over
        auto* scene = eng::Stage::instance().runningScene();
        return scene && !scene->children().empty()
                   ? dynamic_cast<Screen*>(scene->children().front().get())
                   : nullptr;
    }
};

void BM_DressupSnapshot(benchmark::State& state) {
    Game g;
    game::Dressup* dressup = g.open<game::Dressup>();
    if (!dressup) {
        state.SkipWithError("no dress-up screen");
        return;
    }
    for (auto _ : state) {
        if (dressup->titleStamp) dressup->titleStamp->removeFromParent();
        dressup->GenerateImage();
        g.rt.runFrames(1);  // the engine's end-of-frame write
    }
    state.SetLabel("stamp + canvas + draw + JPEG q90 + atomic write");
}
BENCHMARK(BM_DressupSnapshot)->Unit(benchmark::kMillisecond);

void BM_BareJpegPlusFrame(benchmark::State& state) {
    Game g;
    game::Dressup* dressup = g.open<game::Dressup>();
    if (!dressup) {
        state.SkipWithError("no dress-up screen");
        return;
    }
    // The snapshot's pixels: the same nodes drawn into a canvas of the same size.
    dressup->GenerateImage();
    dressup->titleStamp->setVisible(true);
    eng::RefPtr<eng::RenderTarget> canvas(eng::RenderTarget::create(768, 1024));
    canvas->begin();
    for (eng::Node* n :
         {static_cast<eng::Node*>(dressup->background), static_cast<eng::Node*>(dressup->model),
          static_cast<eng::Node*>(dressup->titleStamp)}) {
        canvas->drawNode(n);
    }
    canvas->end();
    dressup->titleStamp->setVisible(false);
    const eng::Image* snapshot = &canvas->image();
    tjhandle tj = tjInitCompress();
    const int w = snapshot->width(), h = snapshot->height();
    std::vector<unsigned char> out(tjBufSize(w, h, TJSAMP_420));
    const int format = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;
    for (auto _ : state) {
        eng::Stage::instance().drawNow();
        unsigned char* buffer = out.data();
        unsigned long size = out.size();
        tjCompress2(tj, reinterpret_cast<const unsigned char*>(snapshot->pixels()), w, w * 4, h,
                    format, &buffer, &size, TJSAMP_420, 90, TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize(buffer);
    }
    tjDestroy(tj);
    state.SetLabel("one frame's draw + tjCompress2 q90");
}
BENCHMARK(BM_BareJpegPlusFrame)->Unit(benchmark::kMillisecond);

game::LastScreen* openPhoto(Game& g) {
    // A real snapshot in the frame, as after the dress-up.
    game::Dressup* dressup = g.open<game::Dressup>();
    if (!dressup) return nullptr;
    dressup->GenerateImage();
    g.rt.runFrames(1);
    return g.open<game::LastScreen>();
}

void BM_PhotoSave(benchmark::State& state) {
    Game g;
    game::LastScreen* photo = openPhoto(g);
    if (!photo) {
        state.SkipWithError("no photo screen");
        return;
    }
    const std::string path = g.dir + "/files/" + game::LastScreen::kPhotoFile;
    for (auto _ : state) {
        photo->GenerateImage();
        g.rt.runFrames(1);
    }
    state.counters["kB"] = static_cast<double>(fs::file_size(path)) / 1024.0;
    state.SetLabel("whole screen + PNG (engine default) + atomic write");
}
BENCHMARK(BM_PhotoSave)->Unit(benchmark::kMillisecond);

// --- the grid the PNG default was chosen from -------------------------------------------------

struct Sink {
    std::vector<unsigned char> bytes;
};

void writeBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + n);
}

void flushBytes(png_structp) {}

bool encode(const std::vector<png_bytep>& rows, int w, int h, int level, int filters, Sink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeBytes, flushBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_PhotoPngGrid(benchmark::State& state) {
    Game g;
    game::LastScreen* photo = openPhoto(g);
    if (!photo) {
        state.SkipWithError("no photo screen");
        return;
    }
    photo->GenerateImage();
    g.rt.runFrames(1);
    const auto screen = eng::Image::loadFile(g.dir + "/files/" + game::LastScreen::kPhotoFile);
    if (!screen) {
        state.SkipWithError("no saved screen");
        return;
    }
    // Straight R G B A rows, as the codec hands them to libpng (the screen is opaque).
    const int w = screen->width(), h = screen->height();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
        const std::uint32_t p = screen->pixels()[i];
        rgba[i * 4 + 0] = static_cast<unsigned char>(eng::px::red(p));
        rgba[i * 4 + 1] = static_cast<unsigned char>(eng::px::green(p));
        rgba[i * 4 + 2] = static_cast<unsigned char>(eng::px::blue(p));
        rgba[i * 4 + 3] = static_cast<unsigned char>(eng::px::alpha(p));
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * w * 4;

    const int level = static_cast<int>(state.range(0));
    struct Filter {
        int bits;
        const char* name;
    };
    static const Filter kFilters[] = {
        {PNG_FILTER_NONE, "none"},   {PNG_FILTER_SUB, "sub"},
        {PNG_FILTER_UP, "up"},       {PNG_FILTER_SUB | PNG_FILTER_UP, "sub+up"},
        {PNG_FILTER_PAETH, "paeth"}, {PNG_ALL_FILTERS, "all"}};
    const Filter& filter = kFilters[state.range(1)];
    std::size_t bytes = 0;
    for (auto _ : state) {
        Sink sink;
        sink.bytes.reserve(rgba.size() / 4);
        if (!encode(rows, w, h, level, filter.bits, sink)) state.SkipWithError("encode failed");
        bytes = sink.bytes.size();
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    state.SetLabel(std::string("level ") + std::to_string(level) + ", " + filter.name);
    state.counters["kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_PhotoPngGrid)
    ->ArgsProduct({{1, 2, 3, 4, 6}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
