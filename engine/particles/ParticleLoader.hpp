// Reading particle descriptions: the common XML plist format of particle editors (a <dict> of
// <key>s with <real>, <integer>, <string>, <true/> or <false/> values; real-world files use
// any of the first three for numbers). Also finds a description's texture: the embedded
// image, else the named file next to the description or in the assets, else a soft dot.
// Depends on pugixml, the embedded-image decoders and the Stage's texture cache.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Math.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

class Texture;

enum class EmitterMode { Gravity = 0, Radius = 1 };

// Where particles live once emitted. Free: in the scene, so they stay put when the emitter
// moves. Relative: in the emitter's parent, so they follow the parent but not the emitter.
// Grouped: in the emitter itself, moving with it.
enum class ParticlePositionType { Free = 0, Relative = 1, Grouped = 2 };

// Everything a description says, in the units of the format: seconds, degrees (angles
// counter-clockwise from +x, particle rotation clockwise), pixels, colours 0..1.
struct ParticleDescription {
    // Size argument meaning "the finish size equals the start size" (also for the end radius).
    static constexpr float kSameAsStart = -1.f;

    int maxParticles = 0;
    float duration = -1.f;  // seconds of emission; negative runs forever
    float lifespan = 1.f;
    float lifespanVariance = 0.f;
    float angle = 0.f;
    float angleVariance = 0.f;
    Vec2 sourcePosition;
    Vec2 sourcePositionVariance;
    Color4F startColor{1, 1, 1, 1};
    Color4F startColorVariance;
    Color4F finishColor{1, 1, 1, 0};
    Color4F finishColorVariance;
    float startSize = 0.f;
    float startSizeVariance = 0.f;
    float finishSize = kSameAsStart;
    float finishSizeVariance = 0.f;
    float rotationStart = 0.f;
    float rotationStartVariance = 0.f;
    float rotationEnd = 0.f;
    float rotationEndVariance = 0.f;
    BlendFunc blend = kBlendPremultiplied;
    ParticlePositionType positionType = ParticlePositionType::Free;
    EmitterMode mode = EmitterMode::Gravity;

    // Gravity mode.
    Vec2 gravity;
    float speed = 0.f;
    float speedVariance = 0.f;
    float radialAccel = 0.f;
    float radialAccelVariance = 0.f;
    float tangentialAccel = 0.f;
    float tangentialAccelVariance = 0.f;
    bool rotationIsDirection = false;

    // Radius mode: particles orbit the emission point.
    float startRadius = 0.f;  // "maxRadius"
    float startRadiusVariance = 0.f;
    float endRadius = kSameAsStart;  // "minRadius"
    float endRadiusVariance = 0.f;
    float rotatePerSecond = 0.f;
    float rotatePerSecondVariance = 0.f;

    std::string textureFileName;
    std::string textureImageData;  // base64 text, possibly empty

    // Particles per second: maxParticles / lifespan, which keeps the system about full.
    // Infinite when the lifespan is not positive (the system refills every update).
    [[nodiscard]] float emissionRate() const;
};

// Maps a description's name to a readable path (the asset search paths). The default leaves
// the name unchanged. The file service installs its own, as it does for the texture cache.
using ParticleFileResolver = std::function<std::string(std::string_view name)>;
void setParticleFileResolver(ParticleFileResolver resolver);
[[nodiscard]] std::string resolveParticleFile(std::string_view name);

// Parses description text. nullopt and one log line naming `what` when the XML is not
// well-formed, has no top-level dictionary, lacks maxParticles, or holds a number that does
// not read as a finite number. Sizes, rotations, speeds, distances and the count past the
// engine's bounds are taken at the bound, and particles that would cover more than four design
// frames at their largest are made smaller: one log line says what was taken for what.
[[nodiscard]] std::optional<ParticleDescription> parseParticleDescription(std::string_view text,
                                                                          const std::string& what);

// Reads and parses the file `path` (already resolved). nullopt and one log line on failure.
[[nodiscard]] std::optional<ParticleDescription> loadParticleDescription(const std::string& path);

// The texture for `description` read from `path`: its embedded image (cached under the
// description's path), else textureFileName next to the description, else textureFileName
// through the texture cache, else a procedural soft dot. Each fallback logs one line. Never
// null. The texture cache holds the texture.
[[nodiscard]] Texture* particleTexture(const ParticleDescription& description,
                                       const std::string& path);

// The shared procedural soft dot (held by the texture cache), without any log line.
[[nodiscard]] Texture* softDotTexture();

}  // namespace eng
