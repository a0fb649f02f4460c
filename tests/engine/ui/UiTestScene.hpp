// Shared set-up of the UI tests: a headless stage with a running scene, plain textures of
// chosen sizes in the texture cache (so widgets find "images" without decoding files), and
// taps and drags in scene coordinates.
#pragma once

#include <string>

#include "engine/render/Image.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace uitest {

class UiScene {
public:
    UiScene() {
        scene = eng::Scene::create();
        rt.stage().runWithScene(scene);
        rt.runFrames(1);
    }

    // Puts an opaque image of `w` × `h` into the texture cache under `name`.
    void image(const std::string& name, int w, int h) {
        eng::Image img(w, h);
        std::fill(img.pixels(),
                  img.pixels() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                  0xffffffffu);
        rt.stage().textureCache().put(name, eng::Texture::create(std::move(img), name));
    }

    void tap(eng::Vec2 scenePoint) { rt.tap(rt.viewPoint(scenePoint)); }
    void drag(eng::Vec2 from, eng::Vec2 to, int steps = 10) {
        rt.drag(rt.viewPoint(from), rt.viewPoint(to), steps);
    }

    eng::HeadlessRuntime rt;
    eng::Scene* scene = nullptr;
};

}  // namespace uitest
