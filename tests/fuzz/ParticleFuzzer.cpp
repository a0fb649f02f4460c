// Particle descriptions as a broken or hostile asset folder brings them: the plist reader, the
// embedded texture (base64, gzip or zlib, PNG or TIFF) and a few frames of the emitter built from
// whatever was read, drawn into a queue. A refusal logs exactly one line; a description that is
// read runs without a crash, an assertion or undefined behaviour, whatever its numbers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/base/Ref.hpp"
#include "engine/particles/EmbeddedImage.hpp"
#include "engine/particles/ParticleLoader.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"
#include "tests/fuzz/FuzzSupport.hpp"

namespace {

// The loader allows 20,000 particles; a few frames of that many per input would slow the
// fuzzer to a crawl without reaching any other code.
constexpr int kMaxParticles = 500;

struct World {
    World() {
        scene = eng::Scene::create();
        rt.stage().runWithScene(scene);
        rt.stage().setDrawingEnabled(false);
        rt.runFrames(1);
    }
    eng::HeadlessRuntime rt;
    eng::Scene* scene = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    fuzz::LogCount logs;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<eng::ParticleDescription> d = eng::parseParticleDescription(text, "fuzz input");
    if (!d) {
        FUZZ_CHECK(logs.lines() == 1);
        return 0;
    }
    eng::RefPtr<eng::Texture> texture;
    if (!d->textureImageData.empty()) {
        const int before = logs.lines();
        std::optional<eng::Image> image = eng::decodeEmbeddedImage(d->textureImageData, "fuzz");
        if (image) {
            texture = eng::Texture::create(std::move(*image), "");
        } else {
            FUZZ_CHECK(logs.lines() == before + 1);
        }
    }
    if (d->maxParticles > kMaxParticles) d->maxParticles = kMaxParticles;
    eng::ParticleSystem* system = eng::ParticleSystem::createWithDescription(*d, texture.get());
    FUZZ_CHECK(system != nullptr);
    world.scene->addChild(system);
    for (int frame = 0; frame < 4; ++frame) {
        system->update(0.25f);
        eng::RenderQueue queue;
        world.scene->visit(queue, eng::Affine::identity(), 255);
    }
    system->removeFromParent();
    eng::AutoreleasePool::current().drain();
    return 0;
}
