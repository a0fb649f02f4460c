// Particle emission and simulation. Per-particle values are drawn once at emission (start and
// end colour, size, rotation, radius) and turned into per-second deltas, so an update is a
// handful of multiply-adds per particle. Dead particles are compacted in order, which keeps the
// drawing order (oldest first) and the random sequence independent of the container.
#include "engine/particles/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/actions/Action.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Blend.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.f;

struct SeedState {
    std::uint64_t base = 0x9e3779b97f4a7c15ull;
    std::uint64_t counter = 0;
};

SeedState& seedState() {
    static SeedState s;
    return s;
}

// splitmix64: turns consecutive seeds into well-spread generator states.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::uint64_t nextSystemSeed() {
    SeedState& s = seedState();
    return splitmix(s.base + s.counter++);
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

Color4F varied(const Color4F& base, const Color4F& variance, float r, float g, float b, float a) {
    return {clamp01(base.r + variance.r * r), clamp01(base.g + variance.g * g),
            clamp01(base.b + variance.b * b), clamp01(base.a + variance.a * a)};
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.f)); }

}  // namespace

void setParticleSeed(std::uint64_t seed) {
    seedState().base = seed;
    seedState().counter = 0;
}

ParticleSystem* ParticleSystem::create(std::string_view name) {
    return createAutoreleased<ParticleSystem>(name);
}

ParticleSystem* ParticleSystem::createWithDescription(const ParticleDescription& d,
                                                      Texture* texture) {
    return createAutoreleased<ParticleSystem>(d, texture, std::string{});
}

bool ParticleSystem::init(std::string_view name) {
    const std::string path = resolveParticleFile(name);
    if (path.empty()) {
        eng::logf("particles", "particle description %.*s is not in the asset folders",
                  static_cast<int>(name.size()), name.data());
        return false;
    }
    auto description = loadParticleDescription(path);
    if (!description) return false;  // the loader logged why
    return init(*description, particleTexture(*description, path), path);
}

bool ParticleSystem::init(const ParticleDescription& d, Texture* texture, std::string source) {
    if (!Node::init()) return false;
    m_desc = d;
    m_desc.maxParticles = std::max(0, m_desc.maxParticles);
    m_source = std::move(source);
    m_particles.reserve(static_cast<std::size_t>(m_desc.maxParticles));
    setTexture(texture);
    // The description's source position is where the editor placed the emitter; callers
    // usually move it right after.
    setPosition(m_desc.sourcePosition);
    setSeed(nextSystemSeed());
    scheduleUpdate();
    return true;
}

void ParticleSystem::setTexture(Texture* texture) {
    if (!texture) texture = softDotTexture();
    m_texture = texture;
}

void ParticleSystem::setSeed(std::uint64_t seed) {
    // xorshift64* must not start at zero.
    m_rng = seed ? seed : 0x2545f4914f6cdd1dull;
}

float ParticleSystem::randomSigned() {
    m_rng ^= m_rng >> 12;
    m_rng ^= m_rng << 25;
    m_rng ^= m_rng >> 27;
    const std::uint64_t r = m_rng * 0x2545f4914f6cdd1dull;
    // 24 high bits give an exact float in [0, 1).
    const float unit = static_cast<float>(r >> 40) * (1.f / 16777216.f);
    return unit * 2.f - 1.f;
}

void ParticleSystem::stopSystem() {
    m_active = false;
    m_emitAccumulator = 0.f;
}

void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0.f;
    m_emitAccumulator = 0.f;
    m_particles.clear();
}

Vec2 ParticleSystem::emissionOrigin() const {
    switch (m_desc.positionType) {
        case ParticlePositionType::Free:
            return nodeToWorldTransform().apply(Vec2{});
        case ParticlePositionType::Relative:
            return nodeToParentTransform().apply(Vec2{});
        case ParticlePositionType::Grouped:
            break;
    }
    return {};
}

void ParticleSystem::spawn(Particle& p, Vec2 origin) {
    const ParticleDescription& d = m_desc;
    // The order of the draws is fixed: it is what makes a seed reproduce a run.
    p.timeToLive = std::max(0.f, d.lifespan + d.lifespanVariance * randomSigned());
    const float life = std::max(p.timeToLive, std::numeric_limits<float>::epsilon());
    p.origin = origin;
    p.spawn = {d.sourcePositionVariance.x * randomSigned(),
               d.sourcePositionVariance.y * randomSigned()};
    p.offset = p.spawn;

    {
        const float r1 = randomSigned(), g1 = randomSigned(), b1 = randomSigned(),
                    a1 = randomSigned();
        const float r2 = randomSigned(), g2 = randomSigned(), b2 = randomSigned(),
                    a2 = randomSigned();
        const Color4F start = varied(d.startColor, d.startColorVariance, r1, g1, b1, a1);
        const Color4F end = varied(d.finishColor, d.finishColorVariance, r2, g2, b2, a2);
        p.color = start;
        p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life,
                        (end.b - start.b) / life, (end.a - start.a) / life};
    }

    p.size = std::max(0.f, d.startSize + d.startSizeVariance * randomSigned());
    if (d.finishSize == ParticleDescription::kSameAsStart) {
        p.deltaSize = 0.f;
    } else {
        const float end = std::max(0.f, d.finishSize + d.finishSizeVariance * randomSigned());
        p.deltaSize = (end - p.size) / life;
    }

    p.rotation = d.rotationStart + d.rotationStartVariance * randomSigned();
    const float endRotation = d.rotationEnd + d.rotationEndVariance * randomSigned();
    p.deltaRotation = (endRotation - p.rotation) / life;

    const float angle = (d.angle + d.angleVariance * randomSigned()) * kDegToRad;
    if (d.mode == EmitterMode::Gravity) {
        const float speed = d.speed + d.speedVariance * randomSigned();
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.radialAccel = d.radialAccel + d.radialAccelVariance * randomSigned();
        p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVariance * randomSigned();
        if (d.rotationIsDirection) {
            // Clockwise degrees, so the direction's counter-clockwise angle is negated.
            p.rotation = -std::atan2(p.velocity.y, p.velocity.x) / kDegToRad;
            p.deltaRotation = 0.f;
        }
    } else {
        p.angle = angle;
        p.radius = d.startRadius + d.startRadiusVariance * randomSigned();
        if (d.endRadius == ParticleDescription::kSameAsStart) {
            p.deltaRadius = 0.f;
        } else {
            const float end = d.endRadius + d.endRadiusVariance * randomSigned();
            p.deltaRadius = (end - p.radius) / life;
        }
        p.degreesPerSecond =
            (d.rotatePerSecond + d.rotatePerSecondVariance * randomSigned()) * kDegToRad;
        // Editors place a radius-mode particle on the side opposite its angle; keep that so
        // the files look as they did in the editor.
        p.offset = p.spawn - Vec2{std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
    }
}

void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    const Vec2 origin = emissionOrigin();
    for (int i = 0; i < count; ++i) {
        Particle p;
        spawn(p, origin);
        // A particle born dead costs its random draws (so sequences stay aligned) but no slot.
        if (p.timeToLive > 0.f) m_particles.push_back(p);
    }
}

void ParticleSystem::update(float dt) {
    if (!(dt >= 0.f) || !std::isfinite(dt)) return;
    const auto capacity = static_cast<std::size_t>(m_desc.maxParticles);
    if (m_active) {
        const float rate = m_desc.emissionRate();
        const std::size_t room = capacity - std::min(capacity, m_particles.size());
        if (std::isinf(rate)) {
            emit(static_cast<int>(room));
        } else if (room > 0 && rate > 0.f) {
            m_emitAccumulator += rate * dt;
            const float whole = std::floor(m_emitAccumulator);
            const std::size_t n = std::min(room, static_cast<std::size_t>(std::min(whole, 1.0e6f)));
            emit(static_cast<int>(n));
            m_emitAccumulator -= whole;
        } else {
            m_emitAccumulator = 0.f;  // full: no burst once slots free up
        }
        m_elapsed += dt;
        // Like a timed action: done in the update where the elapsed time reaches the duration.
        if (m_desc.duration >= 0.f && m_elapsed + kTimeEpsilon >= m_desc.duration) stopSystem();
    }

    const ParticleDescription& d = m_desc;
    for (Particle& p : m_particles) {
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.f) continue;
        if (d.mode == EmitterMode::Gravity) {
            // Radial acceleration pushes away from the emission point, tangential turns
            // counter-clockwise around it.
            Vec2 radial;
            const float len = p.offset.length();
            if (len > 0.f) radial = p.offset * (1.f / len);
            const Vec2 tangential{-radial.y, radial.x};
            const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + d.gravity;
            p.velocity += accel * dt;
            p.offset += p.velocity * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.offset = p.spawn - Vec2{std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
    }
    std::erase_if(m_particles, [](const Particle& p) { return p.timeToLive <= 0.f; });
}

void ParticleSystem::draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) {
    if (m_particles.empty() || !m_texture || displayedOpacity == 0) return;
    // Bring each particle's origin into this node's space: scene-space origins stay where they
    // were emitted however the emitter has moved since.
    Affine toNode = Affine::identity();
    if (m_desc.positionType == ParticlePositionType::Free) {
        toNode = worldToNodeTransform();
    } else if (m_desc.positionType == ParticlePositionType::Relative) {
        toNode = nodeToParentTransform().inverse();
    }
    BatchCommand batch;
    batch.texture = m_texture.get();
    batch.transform = world;
    // Each particle is texel × its colour premultiplied (the batch's tint); the description's
    // pair is meant for straight-alpha art, ours is premultiplied.
    batch.blend = blend::forPremultipliedSource(m_desc.blend);
    batch.items.reserve(m_particles.size());
    const bool grouped = m_desc.positionType == ParticlePositionType::Grouped;
    for (const Particle& p : m_particles) {
        // Invisible particles (faded out or shrunk away) cost the compositor as much as
        // visible ones: leave them out.
        if (p.size <= 0.f || p.color.a * static_cast<float>(displayedOpacity) < 0.5f) continue;
        BatchCommand::Item item;
        item.center = (grouped ? p.origin : toNode.apply(p.origin)) + p.offset;
        item.size = p.size;
        item.rotation = p.rotation;
        item.color = {toByte(p.color.r), toByte(p.color.g), toByte(p.color.b),
                      static_cast<std::uint8_t>(static_cast<unsigned>(toByte(p.color.a)) *
                                                displayedOpacity / 255u)};
        batch.items.push_back(item);
    }
    if (!batch.items.empty()) queue.push(globalZOrder(), std::move(batch));
}

}  // namespace eng
