// A particle emitter node built from a particle description: gravity or radius mode, emission
// at maxParticles / lifespan per second, per-particle colour, size and rotation interpolated
// over each particle's life, and the three position types. Drawn as one BatchCommand: each
// particle the texture times its colour, blended as the description's pair means for the
// straight-alpha art it was made with (our textures are premultiplied).
// Randomness comes from a per-system generator seeded from a process-wide particle seed, so a
// headless run with the same seed shows the same particles.
// Depends on the scene graph (Node, scheduler), the render queue and ParticleLoader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/particles/ParticleLoader.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Node.hpp"

namespace eng {

// Sets the process-wide particle seed; systems created afterwards draw their seeds from it in
// order, so the n-th system after a given seed always gets the same one.
void setParticleSeed(std::uint64_t seed);

// One live particle. `origin` is the emission point in the space of the system's position
// type (scene for Free, the parent for Relative, the system for Grouped); `offset` is where
// the particle is relative to it, in the system's own units.
struct Particle {
    Vec2 origin;
    Vec2 offset;
    Vec2 velocity;  // gravity mode
    float radialAccel = 0.f;
    float tangentialAccel = 0.f;
    float angle = 0.f;             // radius mode, radians
    float degreesPerSecond = 0.f;  // radius mode, radians per second despite the name
    float radius = 0.f;
    float deltaRadius = 0.f;
    Vec2 spawn;  // radius mode: the emission spread, which the orbit is centred on
    Color4F color;
    Color4F deltaColor;
    float size = 0.f;
    float deltaSize = 0.f;
    float rotation = 0.f;  // degrees, clockwise
    float deltaRotation = 0.f;
    float timeToLive = 0.f;
};

class ParticleSystem : public Node {
public:
    // Autoreleased system from the description file `name` (resolved through the particle
    // file resolver); nullptr and one log line when the description cannot be read. The node
    // starts at the description's source position and runs once it enters a running tree.
    [[nodiscard]] static ParticleSystem* create(std::string_view name);
    // Autoreleased system from a description in memory; a null texture draws soft dots.
    [[nodiscard]] static ParticleSystem* createWithDescription(const ParticleDescription& d,
                                                               Texture* texture = nullptr);

    using Node::init;
    bool init(std::string_view name);
    bool init(const ParticleDescription& d, Texture* texture, std::string source = {});
    [[nodiscard]] std::string className() const override { return "ParticleSystem"; }

    // Emits and advances every particle by `dt` seconds (called every frame while running).
    void update(float dt) override;
    void draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) override;

    // Stops emitting; live particles play out. The node stays where it is.
    void stopSystem();
    // Starts over: no particles, emission on, elapsed time 0.
    void resetSystem();
    // Emitting (false once the duration has passed or after stopSystem).
    [[nodiscard]] bool isActive() const { return m_active; }
    // Not emitting and no particle left.
    [[nodiscard]] bool isFinished() const { return !m_active && m_particles.empty(); }

    [[nodiscard]] const ParticleDescription& description() const { return m_desc; }
    [[nodiscard]] const std::vector<Particle>& particles() const { return m_particles; }
    [[nodiscard]] std::size_t particleCount() const { return m_particles.size(); }
    [[nodiscard]] int totalParticles() const { return m_desc.maxParticles; }
    // Seconds since emission started.
    [[nodiscard]] double elapsed() const { return m_elapsed; }
    // The resolved description file ("" when built from memory).
    [[nodiscard]] const std::string& sourceFile() const { return m_source; }

    [[nodiscard]] ParticlePositionType positionType() const { return m_desc.positionType; }
    void setPositionType(ParticlePositionType t) { m_desc.positionType = t; }
    // The pair as a description gives it, for straight-alpha art; drawn as
    // blend::forPremultipliedSource turns it.
    [[nodiscard]] BlendFunc blendFunc() const { return m_desc.blend; }
    void setBlendFunc(BlendFunc b) { m_desc.blend = b; }
    [[nodiscard]] Texture* texture() const { return m_texture.get(); }
    void setTexture(Texture* texture);
    // Restarts this system's random sequence (tests and tools; normally set once at creation).
    void setSeed(std::uint64_t seed);

private:
    // Uniform in [-1, 1].
    float randomSigned();
    void emit(int count);
    void spawn(Particle& p, Vec2 origin);
    [[nodiscard]] Vec2 emissionOrigin() const;

    ParticleDescription m_desc;
    RefPtr<Texture> m_texture;
    std::string m_source;
    std::vector<Particle> m_particles;
    std::uint64_t m_rng = 0;
    float m_emitAccumulator = 0.f;
    double m_elapsed = 0.0;
    bool m_active = true;
};

}  // namespace eng
