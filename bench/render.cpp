// Drawing benchmarks, on a 768 × 1024 frame unless said:
// - a scene of 60 sprites (a full-screen background, rotated and scaled sprites, two
//   half-transparent full-screen layers) composed through the scene graph and the renderer,
//   on one thread and in parallel bands, against the same sprite list composed by a bare pixman
//   loop with no scene graph; the one-thread ratio is the scene graph's and the renderer's
//   overhead (antialiased rotated edges included, which the bare loop does not draw);
// - the photo screen's spin-in at 1536 × 2048 (a snapshot minified and frame art magnified,
//   both turned further every frame), plain and optimised;
// - one reveal-brush stamp into a 768 × 1024 canvas (alpha-only mask, immediate flush);
// - encoding and saving that canvas as JPEG and as PNG (the save includes the temporary file,
//   fsync and rename);
// - decoding every PNG of the game's art on one thread, from bytes already in memory.
// Run the release build: build/release/bench/bench_render.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Pixel.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"

namespace {

namespace px = eng::px;
constexpr int kWidth = 768, kHeight = 1024;

// Busy colours, so that neither compositing nor compression gets an easy ride.
eng::Image picture(int w, int h, unsigned seed, bool roundAlpha, unsigned noiseMask = 31) {
    eng::Image image(w, h);
    unsigned s = seed;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            const auto noise = (s >> 16) & noiseMask;
            std::uint32_t a = 255;
            if (roundAlpha) {
                const float d = std::hypot(x - w / 2.f, y - h / 2.f) / (w / 2.f);
                a = static_cast<std::uint32_t>(std::clamp(1.2f - d, 0.f, 1.f) * 255);
            }
            image.setPixel(
                x, y,
                px::premultiply((x * 255 / w + noise) & 255u, (y * 255 / h + noise) & 255u,
                                ((x + y) * 127 / (w + h) + seed * 40) & 255u, a));
        }
    }
    return image;
}

struct SpriteDef {
    const eng::Image* image;
    eng::Vec2 position;
    float scaleX, scaleY, rotation;
    std::uint8_t opacity;
};

// The frame: background, 56 sprites of three sizes, some rotated and scaled, one
// half-transparent full-screen layer under them and one over them.
struct FrameScene {
    eng::Image background = picture(kWidth, kHeight, 1, false);
    eng::Image overlay = picture(kWidth, kHeight, 2, true);
    eng::Image small = picture(96, 96, 3, true);
    eng::Image medium = picture(200, 160, 4, true);
    eng::Image large = picture(320, 300, 5, true);
    std::vector<SpriteDef> sprites;

    FrameScene() {
        sprites.push_back({&background, {kWidth / 2.f, kHeight / 2.f}, 1, 1, 0, 255});
        sprites.push_back({&overlay, {kWidth / 2.f, kHeight / 2.f}, 1, 1, 0, 128});
        for (int i = 0; i < 56; ++i) {
            const eng::Image* img = i % 7 == 0 ? &large : (i % 3 == 0 ? &medium : &small);
            const float x = static_cast<float>((i * 137) % kWidth);
            const float y = static_cast<float>((i * 311) % kHeight);
            const bool turned = i % 2 == 0;
            const float scale = i % 4 == 0 ? 1.f : 0.6f + static_cast<float>(i % 5) * 0.2f;
            sprites.push_back({img,
                               {x, y},
                               scale,
                               scale,
                               turned ? static_cast<float>(i * 23 % 360) : 0.f,
                               static_cast<std::uint8_t>(i % 6 == 0 ? 180 : 255)});
        }
        sprites.push_back({&overlay, {kWidth / 2.f, kHeight / 2.f}, 1, 1, 0, 128});
        sprites.push_back({&small, {700, 60}, 1, 1, 0, 255});
    }
};

void BM_ComposeSceneGraph(benchmark::State& state) {
    eng::HeadlessRuntime rt({{static_cast<float>(kWidth), static_cast<float>(kHeight)}});
    FrameScene scene;
    eng::RefPtr<eng::Node> root(eng::Node::create());
    for (const SpriteDef& s : scene.sprites) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(eng::Texture::create(*s.image));
        sprite->setPosition(s.position);
        sprite->setScale(s.scaleX, s.scaleY);
        sprite->setRotation(s.rotation);
        sprite->setOpacity(s.opacity);
        root->addChild(sprite);
    }
    eng::Renderer renderer;
    const bool parallel = state.range(0) == 1;
    renderer.setParallel(parallel);
    eng::Image frame(kWidth, kHeight);
    eng::RenderQueue queue;
    for (auto _ : state) {
        frame.fill(0xff000000u);
        queue.clear();
        root->visit(queue, eng::Affine::identity(), 255);
        renderer.execute(queue, frame);
        benchmark::DoNotOptimize(frame.pixels());
    }
    state.counters["sprites"] = static_cast<double>(scene.sprites.size());
    state.SetLabel(parallel ? "4 bands in parallel" : "one thread, like the bare loop");
}
BENCHMARK(BM_ComposeSceneGraph)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The photo screen's spin-in at a tablet's 1536 × 2048: a full-size snapshot minified and the
// frame art magnified, both turned a little further every frame (so never drawn from a copy
// kept resampled), composed plain (pixman's general path) and optimised, on one thread.
void BM_TurnedQuads(benchmark::State& state) {
    constexpr int w = 1536, h = 2048;
    eng::RefPtr<eng::Texture> snapshot(eng::Texture::create(picture(w, h, 6, false)));
    eng::RefPtr<eng::Texture> art(eng::Texture::create(picture(w / 2, h / 2, 7, true)));
    eng::RenderContext context;
    const bool optimised = state.range(0) == 1;
    context.setOptimised(optimised);
    eng::Renderer renderer(context);
    renderer.setThreads(1);
    eng::Image frame(w, h);
    eng::RenderQueue queue;
    float degrees = 0.f;
    for (auto _ : state) {
        degrees += 7.f;
        frame.fill(0xff000000u);
        queue.clear();
        for (const auto& [texture, scale] : {std::pair{snapshot.get(), 0.75f}, {art.get(), 1.6f}}) {
            eng::QuadCommand quad;
            quad.texture = texture;
            const eng::Size size{static_cast<float>(texture->image().width()),
                                 static_cast<float>(texture->image().height())};
            quad.source = {0, 0, size.width, size.height};
            quad.size = size;
            quad.transform = eng::Affine::translation(w / 2.f, h / 2.f) *
                             eng::Affine::rotation(degrees) * eng::Affine::scaling(scale, scale) *
                             eng::Affine::translation(-size.width / 2, -size.height / 2);
            quad.blend = eng::kBlendPremultiplied;
            queue.push(0, quad);
        }
        renderer.execute(queue, frame);
        benchmark::DoNotOptimize(frame.pixels());
    }
    state.SetLabel(optimised ? "optimised, one thread" : "plain, one thread");
}
BENCHMARK(BM_TurnedQuads)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same sprites with nothing but pixman: per sprite one transformed, filtered OVER through
// an opacity mask, clipped to the sprite's box.
void BM_ComposeBarePixman(benchmark::State& state) {
    FrameScene scene;
    eng::Image frame(kWidth, kHeight);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, frame.pixels(), kWidth * 4);
    struct Prepared {
        pixman_image_t* src;
        pixman_image_t* mask;
        int x0, y0, x1, y1;
        bool translate;
        int tx, ty;
    };
    std::vector<Prepared> list;
    for (const SpriteDef& s : scene.sprites) {
        const int w = s.image->width(), h = s.image->height();
        Prepared p{};
        p.src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h,
                                         const_cast<std::uint32_t*>(s.image->pixels()), w * 4);
        // Target pixel = R·S·(texel − centre) + position, with y turned down.
        const double r = -s.rotation * 3.14159265358979323846 / 180.0;
        const double c = std::cos(r), sn = std::sin(r);
        const double px0 = s.position.x, py0 = kHeight - s.position.y;
        pixman_f_transform_t fwd;
        pixman_f_transform_init_identity(&fwd);
        pixman_f_transform_translate(&fwd, nullptr, -w / 2.0, -h / 2.0);
        pixman_f_transform_scale(&fwd, nullptr, s.scaleX, s.scaleY);
        pixman_f_transform_rotate(&fwd, nullptr, c, -sn);
        pixman_f_transform_translate(&fwd, nullptr, px0, py0);
        pixman_f_transform_t inv;
        pixman_f_transform_invert(&inv, &fwd);
        double xs[4], ys[4];
        const double cx[4] = {0, double(w), double(w), 0}, cy[4] = {0, 0, double(h), double(h)};
        for (int i = 0; i < 4; ++i) {
            pixman_f_vector_t v{{cx[i], cy[i], 1}};
            pixman_f_transform_point(&fwd, &v);
            xs[i] = v.v[0];
            ys[i] = v.v[1];
        }
        p.x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(xs, xs + 4))));
        p.y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(ys, ys + 4))));
        p.x1 = std::min(kWidth, static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))));
        p.y1 = std::min(kHeight, static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))));
        p.translate = s.rotation == 0.f && s.scaleX == 1.f && s.scaleY == 1.f;
        if (p.translate) {
            p.tx = static_cast<int>(std::lround(px0 - w / 2.0));
            p.ty = static_cast<int>(std::lround(py0 - h / 2.0));
        } else {
            pixman_transform_t t;
            pixman_transform_from_pixman_f_transform(&t, &inv);
            pixman_image_set_transform(p.src, &t);
            pixman_image_set_filter(p.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
        if (s.opacity < 255) {
            const pixman_color_t m{0, 0, 0, static_cast<std::uint16_t>(s.opacity * 257)};
            p.mask = pixman_image_create_solid_fill(&m);
        }
        list.push_back(p);
    }
    for (auto _ : state) {
        frame.fill(0xff000000u);
        for (const Prepared& p : list) {
            if (p.x1 <= p.x0 || p.y1 <= p.y0) continue;
            const int sx = p.translate ? p.x0 - p.tx : p.x0, sy = p.translate ? p.y0 - p.ty : p.y0;
            pixman_image_composite32(PIXMAN_OP_OVER, p.src, p.mask, dst, sx, sy, 0, 0, p.x0, p.y0,
                                     p.x1 - p.x0, p.y1 - p.y0);
        }
        benchmark::DoNotOptimize(frame.pixels());
    }
    for (const Prepared& p : list) {
        pixman_image_unref(p.src);
        if (p.mask) pixman_image_unref(p.mask);
    }
    pixman_image_unref(dst);
}
BENCHMARK(BM_ComposeBarePixman)->Unit(benchmark::kMillisecond);

// A canvas holding a full-screen snapshot, as the spa's reveal canvas does: gradients with a
// little grain, closer to painted art than the busy sprites above (which would make PNG look
// far worse than it is on real frames).
eng::RenderTarget* snapshotCanvas() {
    eng::RenderTarget* canvas = eng::RenderTarget::create(kWidth, kHeight);
    eng::Sprite* face =
        eng::Sprite::createWithTexture(eng::Texture::create(picture(kWidth, kHeight, 7, false, 3)));
    face->setAnchorPoint({0, 0});
    canvas->beginWithClear({0, 0, 0, 0});
    canvas->drawNode(face);
    canvas->end();
    return canvas;
}

void BM_BrushStamp(benchmark::State& state) {
    eng::HeadlessRuntime rt({{static_cast<float>(kWidth), static_cast<float>(kHeight)}});
    eng::RefPtr<eng::RenderTarget> canvas(snapshotCanvas());
    // Like the spa's soap brush: a soft round image, scaled 0.9 and turned 20°.
    eng::RefPtr<eng::Sprite> brush(
        eng::Sprite::createWithTexture(eng::Texture::create(picture(160, 160, 8, true))));
    brush->setBlendFunc({eng::gl::ZERO, eng::gl::ONE_MINUS_SRC_ALPHA});
    brush->setScale(0.9f);
    brush->setRotation(20);
    int i = 0;
    for (auto _ : state) {
        brush->setPosition(static_cast<float>(200 + (i * 7) % 300),
                           static_cast<float>(300 + (i * 5) % 400));
        ++i;
        canvas->begin();
        canvas->setColorMask(false, false, false, true);
        canvas->drawNode(brush.get());
        canvas->flush();
        canvas->end();
        benchmark::DoNotOptimize(canvas->image().pixels());
    }
}
BENCHMARK(BM_BrushStamp)->Unit(benchmark::kMicrosecond);

void BM_EncodeCanvas(benchmark::State& state) {
    eng::HeadlessRuntime rt;
    eng::RefPtr<eng::RenderTarget> canvas(snapshotCanvas());
    const bool png = state.range(0) == 1;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto encoded = png ? canvas->image().encodePng() : canvas->image().encodeJpeg();
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetLabel(png ? "PNG, default level" : "JPEG q90");
    state.counters["kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_EncodeCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveCanvas(benchmark::State& state) {
    eng::HeadlessRuntime rt;
    eng::RefPtr<eng::RenderTarget> canvas(snapshotCanvas());
    const bool png = state.range(0) == 1;
    char dir[] = "/tmp/bench-render-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + (png ? "/RenderedImage.png" : "/RenderedImage.jpg");
    const auto format = png ? eng::RenderTarget::Format::Png : eng::RenderTarget::Format::Jpeg;
    for (auto _ : state) {
        if (!canvas->saveToPath(path, format)) state.SkipWithError("save failed");
    }
    state.SetLabel(png ? "PNG, default level, temp file + fsync + rename"
                       : "JPEG q90, temp file + fsync + rename");
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_SaveCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeArt(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> files;
    std::size_t pixels = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MAKEOVER_BENCH_ASSETS)) {
        if (entry.path().extension() != ".png") continue;
        if (auto bytes = eng::Image::readFile(entry.path().string())) files.push_back(*bytes);
    }
    for (auto _ : state) {
        pixels = 0;
        for (const auto& bytes : files) {
            const auto image = eng::Image::decode(bytes);
            if (image) pixels += static_cast<std::size_t>(image->width() * image->height());
        }
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["Mpx"] = static_cast<double>(pixels) / 1e6;
}
BENCHMARK(BM_DecodeArt)->Unit(benchmark::kMillisecond);

}  // namespace
