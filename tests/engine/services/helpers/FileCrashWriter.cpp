// The writer the file crash test kills: on the headless runtime and services with the data
// folder given, it writes one of the game's files (feed, poster, snapshot or photo) round after
// round, through the same calls the game makes: the feed through the file service's atomic
// write, the images through a render target's queued save at the end of a frame. It reports
// "r" once its services are up and '.' after each finished round (dropped when the pipe is
// full: nobody waits for it).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileCrashPattern.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"

namespace {

eng::Image roundImage(const test::filecrash::Kind& kind, int round) {
    eng::Image image(kind.width, kind.height);
    for (int y = 0; y < kind.height; ++y) {
        const std::uint32_t c = test::filecrash::rowColour(round, y, kind.height);
        for (int x = 0; x < kind.width; ++x) image.setPixel(x, y, c);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    const test::filecrash::Kind* kind = argc == 4 ? test::filecrash::findKind(argv[1]) : nullptr;
    if (!kind) {
        std::fprintf(stderr, "usage: file_crash_writer feed|poster|snapshot|photo DATA ROUND\n");
        return 2;
    }
    eng::HeadlessRuntime rt(eng::HeadlessConfig{{768, 1024}});
    eng::HeadlessServicesConfig config;
    config.dataDir = argv[2];
    eng::HeadlessServices services(config);
    rt.stage().runWithScene(eng::Scene::create());
    rt.runFrames(1);
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 4;
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    for (int round = std::atoi(argv[3]);; ++round) {
        if (!kind->image) {
            if (!services.files().writeFileAtomically(kind->file,
                                                      test::filecrash::feedText(round))) {
                return 5;
            }
        } else {
            // As the poster cache and the snapshots are made: a sprite drawn into a canvas of
            // the picture's size, saved at the end of the frame.
            eng::Sprite* sprite =
                eng::Sprite::createWithTexture(eng::Texture::create(roundImage(*kind, round)));
            sprite->setPosition(static_cast<float>(kind->width) / 2,
                                static_cast<float>(kind->height) / 2);
            eng::RenderTarget* canvas = eng::RenderTarget::create(kind->width, kind->height);
            canvas->begin();
            canvas->drawNode(sprite);
            canvas->end();
            const auto format =
                kind->jpeg ? eng::RenderTarget::Format::Jpeg : eng::RenderTarget::Format::Png;
            bool saved = false;
            if (!canvas->saveToFile(kind->file, format,
                                    [&saved](bool ok, const std::string&) { saved = ok; })) {
                return 5;
            }
            rt.runFrames(1);
            if (!saved) return 6;
        }
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, ".", 1);
    }
}
