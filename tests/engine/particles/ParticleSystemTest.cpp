// The emitter on descriptions built in memory: emission rate, duration, motion in both modes,
// interpolation over a particle's life, position types, drawing (down to the pixels of a
// particle under each blend pair the game's descriptions use), and repeatable randomness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"
#include "support/ImageCompare.hpp"

namespace {

using eng::ParticleDescription;
using eng::ParticleSystem;
using eng::Vec2;

// Still, white, 10 px particles living 2 s, 100 at most: 50 per second.
ParticleDescription still() {
    ParticleDescription d;
    d.maxParticles = 100;
    d.lifespan = 2;
    d.startSize = 10;
    // The marker keeps the size constant over the particle's life, so a test that changes only
    // startSize changes the size throughout.
    d.finishSize = ParticleDescription::kSameAsStart;
    d.startColor = {1, 1, 1, 1};
    d.finishColor = {1, 1, 1, 1};
    return d;
}

// A headless runtime with one running scene to hang emitters on. Tests add an emitter, step the
// frames and then either read its particles or visit the scene for its draw commands.
struct Fixture {
    Fixture() {
        scene = eng::Scene::create();
        rt.stage().runWithScene(scene);
        // Frames then only update. Tests that care about drawing visit the scene into a queue of
        // their own.
        rt.stage().setDrawingEnabled(false);
        // Gets the first frame over before there is an emitter, so the frames a test counts all
        // belong to the emitter it adds.
        rt.runFrames(1);
    }
    // Without a parent the emitter goes straight under the scene. A null texture is passed on as
    // it is.
    ParticleSystem* add(const ParticleDescription& d, eng::Node* parent = nullptr,
                        eng::Texture* texture = nullptr) {
        ParticleSystem* ps = ParticleSystem::createWithDescription(d, texture);
        (parent ? parent : scene)->addChild(ps);
        return ps;
    }
    // The batch the scene draws (empty when none).
    eng::BatchCommand batch() const {
        // The command is returned by value because the queue it sits in ends with this function.
        // Calling it twice gives two independent pictures of the scene, which the position test
        // compares.
        eng::RenderQueue queue;
        scene->visit(queue, eng::Affine::identity(), 255);
        for (const auto& e : queue.entries()) {
            if (const auto* b = std::get_if<eng::BatchCommand>(&e.command)) return *b;
        }
        return {};
    }
    eng::HeadlessRuntime rt;
    eng::Scene* scene = nullptr;
};

TEST(ParticleEmission, RateIsMaxParticlesOverLifespan) {
    struct Case {
        int maxParticles;
        float lifespan;
        double seconds;
        float expected;
    };
    // 100 over 2 s is 50 per second, so 50 after one second, but after four the cap of 100 holds.
    // 60 over 0.5 s is 120 per second, giving 30 in a quarter second. A maximum of zero emits
    // nothing.
    for (Case c : {Case{100, 2, 1.0, 50}, Case{100, 2, 4.0, 100}, Case{60, 0.5f, 0.25, 30},
                   Case{10, 1, 0.5, 5}, Case{0, 1, 1.0, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << c.maxParticles << " / " << c.lifespan << " after " << c.seconds << " s");
        Fixture f;
        ParticleDescription d = still();
        d.maxParticles = c.maxParticles;
        d.lifespan = c.lifespan;
        ParticleSystem* ps = f.add(d);
        f.rt.runSeconds(c.seconds);
        // Two particles of slack for births that fall on either side of a frame. The cap below has
        // no slack.
        EXPECT_NEAR(static_cast<float>(ps->particleCount()), c.expected, 2.f);
        EXPECT_LE(ps->particleCount(), static_cast<std::size_t>(c.maxParticles));
    }
}

TEST(ParticleEmission, DurationEndsEmissionAndTheParticlesPlayOut) {
    Fixture f;
    ParticleDescription d = still();
    d.duration = 0.5f;
    ParticleSystem* ps = f.add(d);
    ParticleDescription forever = still();
    ParticleSystem* endless = f.add(forever);
    f.rt.runFrames(29);
    EXPECT_TRUE(ps->isActive());
    f.rt.runFrames(1);  // 30 updates of 1/60 s make the half second
    EXPECT_FALSE(ps->isActive());
    const std::size_t emitted = ps->particleCount();
    // 50 per second for half a second.
    EXPECT_NEAR(static_cast<float>(emitted), 25.f, 2.f);
    f.rt.runSeconds(1.0);
    // The oldest particle is now 1.5 s old and lives for 2 s, so none has died yet and an
    // unchanged count means that none was born either.
    EXPECT_EQ(ps->particleCount(), emitted);  // no more are born
    f.rt.runSeconds(1.0);
    // 2.5 s after the start: the last particles were born at 0.5 s and have had their full 2 s.
    EXPECT_TRUE(ps->isFinished());
    EXPECT_EQ(ps->parent(), f.scene);  // removing it is the caller's business
    EXPECT_TRUE(endless->isActive());

    // A finished system can be started again. The check comes 0.2 s later, inside the new half
    // second of emission.
    ps->resetSystem();
    f.rt.runSeconds(0.2);
    EXPECT_TRUE(ps->isActive());
    EXPECT_GT(ps->particleCount(), 0u);
}

TEST(ParticleEmission, NonPositiveLifespanRefillsWithoutBlowingUp) {
    Fixture f;
    ParticleDescription d = still();
    d.maxParticles = 50;
    // The rate is the maximum count over the lifespan, which here would divide by zero. The system
    // must still keep to its cap and hold finite values.
    d.lifespan = 0;  // as one real file has it, with only a variance
    d.lifespanVariance = 1.1f;
    ParticleSystem* ps = f.add(d);
    for (int i = 0; i < 120; ++i) {
        // One frame at a time, so that a bad value or an overfull system is caught in the frame
        // where it appears.
        f.rt.runFrames(1);
        ASSERT_LE(ps->particleCount(), 50u);
        for (const eng::Particle& p : ps->particles()) {
            ASSERT_TRUE(std::isfinite(p.offset.x) && std::isfinite(p.size) &&
                        std::isfinite(p.color.a));
        }
    }
    EXPECT_GT(ps->particleCount(), 10u);
}

TEST(ParticleMotion, GravityModeMovesBySpeedAndGravity) {
    Fixture f;
    ParticleDescription d = still();
    d.maxParticles = 600;
    d.lifespan = 10;  // one particle per frame
    d.speed = 100;
    d.angle = 0;
    d.gravity = {0, -50};
    ParticleSystem* ps = f.add(d);
    f.rt.runSeconds(1.0);
    // The particle at the front is the oldest, about 1 s old. At speed 100 along angle 0 it is 100
    // px to the right, and gravity has pulled it down by half of 50 × 1², so 25 px. The tolerances
    // leave room for stepping in whole frames.
    const eng::Particle& oldest = ps->particles().front();
    EXPECT_NEAR(oldest.offset.x, 100, 2);
    EXPECT_NEAR(oldest.offset.y, -25, 1.5);
}

TEST(ParticleMotion, RadialAndTangentialAcceleration) {
    struct Case {
        float radial;
        float tangential;
        const char* expect;
    };
    for (Case c :
         {Case{200, 0, "outward"}, Case{-20, 0, "inward"}, Case{0, 200, "anticlockwise"}}) {
        SCOPED_TRACE(c.expect);
        Fixture f;
        ParticleDescription d = still();
        // At the exact centre there is no outward direction to accelerate along. Spreading the
        // start over x alone also makes the expected directions easy to state.
        d.sourcePositionVariance = {20, 0};  // start on the x axis, off the centre
        d.radialAccel = c.radial;
        d.tangentialAccel = c.tangential;
        ParticleSystem* ps = f.add(d);
        f.rt.runSeconds(0.5);
        int checked = 0;
        for (const eng::Particle& p : ps->particles()) {
            // With a life of 2 s, more than 1.7 s left means younger than 0.3 s, too young to have
            // moved clearly.
            if (std::fabs(p.spawn.x) < 5 || p.timeToLive > 1.7f)
                continue;  // old, clearly off-centre
            ++checked;
            // An anticlockwise push lifts particles on the right and lowers those on the left.
            // Multiplying by this sign lets one comparison serve both sides.
            const float side = p.spawn.x > 0 ? 1.f : -1.f;
            if (c.radial > 0) {
                EXPECT_GT(std::fabs(p.offset.x), std::fabs(p.spawn.x));
            }
            // The inward pull is weak on purpose in effect: after 0.5 s, 20 px/s² has moved a
            // particle 2.5 px, so one that began at least 5 px out cannot have crossed the centre
            // and come out further away.
            if (c.radial < 0) {
                EXPECT_LT(std::fabs(p.offset.x), std::fabs(p.spawn.x));
            }
            if (c.tangential > 0) {
                EXPECT_GT(p.offset.y * side, 0.f);  // the right side goes up
            }
        }
        // Guards against the filter skipping everything. Of some 25 particles, about ten are old
        // enough, and the ones near the centre drop out of those.
        EXPECT_GT(checked, 3);
    }
}

TEST(ParticleMotion, RadiusModeOrbitsFromTheStartToTheEndRadius) {
    Fixture f;
    ParticleDescription d = still();
    d.mode = eng::EmitterMode::Radius;
    d.maxParticles = 200;
    d.lifespan = 2;
    d.startRadius = 100;
    d.endRadius = 0;
    d.rotatePerSecond = 90;
    d.angle = 0;
    ParticleSystem* ps = f.add(d);
    f.rt.runFrames(1);
    const eng::Particle& first = ps->particles().front();
    EXPECT_NEAR(first.offset.length(), 100, 2);
    // The offset is minus the radius times cosine and sine of the angle, so angle 0 lies on the
    // left.
    EXPECT_NEAR(first.offset.x, -100, 2);  // the side opposite its angle
    f.rt.runSeconds(1.0);
    // Fetched again instead of using `first`, as the frames in between may have changed the list
    // that reference points into.
    const eng::Particle& aged = ps->particles().front();
    EXPECT_NEAR(aged.offset.length(), 50, 2);  // halfway through its life
    // The radius shrinks from 100 to 0 in 2 s, so it is 50 after one. At 90 degrees per second the
    // angle is then 90, and minus its sine puts the particle straight below the centre.
    EXPECT_NEAR(aged.offset.y, -50, 3);        // a quarter turn on, anticlockwise
}

TEST(ParticleLife, ColourSizeAndRotationGoFromStartToFinish) {
    Fixture f;
    ParticleDescription d = still();
    d.startColor = {1, 0, 0, 1};
    d.finishColor = {0, 0, 1, 0};
    d.startSize = 10;
    d.finishSize = 30;
    d.rotationStart = 0;
    d.rotationEnd = 90;
    ParticleSystem* ps = f.add(d);
    f.rt.runSeconds(1.0);
    const eng::Particle& p = ps->particles().front();  // born about 1 s ago, half its life
    // Halfway, each value is the mean of its two ends: 20 px between 10 and 30, 45 degrees between
    // 0 and 90. One frame is 1/120 of the life, worth about 0.17 px, 0.75 degrees or 0.008 of
    // colour, which the tolerances cover.
    EXPECT_NEAR(p.color.r, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.b, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(p.size, 20, 0.4f);
    EXPECT_NEAR(p.rotation, 45, 1);
}

TEST(ParticlePositionType, EmittedParticlesFollowTheRightNode) {
    struct Case {
        eng::ParticlePositionType type;
        bool moveParent;  // else the emitter moves
        bool follows;     // the particle moves along on screen
    };
    using T = eng::ParticlePositionType;
    // Free particles stay put on screen whatever moves. Relative ones go with the emitter's parent
    // but not with the emitter, and grouped ones go with both.
    for (Case c : {Case{T::Free, false, false}, Case{T::Free, true, false},
                   Case{T::Relative, false, false}, Case{T::Relative, true, true},
                   Case{T::Grouped, false, true}, Case{T::Grouped, true, true}}) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type)
                                        << (c.moveParent ? " parent moves" : " emitter moves"));
        Fixture f;
        eng::Node* holder = eng::Node::create();
        holder->setPosition(100, 100);
        holder->setScale(2);
        f.scene->addChild(holder);
        ParticleDescription d = still();
        d.positionType = c.type;
        ParticleSystem* ps = f.add(d, holder);
        ps->setPosition(50, 50);
        f.rt.runSeconds(0.2);
        const eng::BatchCommand before = f.batch();
        ASSERT_FALSE(before.items.empty());
        const Vec2 seen = before.transform.apply(before.items.front().center);
        // The holder stands at 100 and doubles its contents, so the emitter at 50 inside it shows
        // at 100 + 2 × 50 = 200. The particles have no speed, so they are still where they were
        // born.
        EXPECT_EQ(seen, (Vec2{200, 200}));
        (c.moveParent ? static_cast<eng::Node*>(holder) : ps)
            ->setPosition((c.moveParent ? holder->position() : ps->position()) + Vec2{30, 0});
        // No frame runs between the two visits, so no particle is born or aged and the difference
        // comes from the changed position alone.
        const eng::BatchCommand after = f.batch();
        const Vec2 now = after.transform.apply(after.items.front().center);
        const float moved = c.moveParent ? 30.f : 60.f;  // the holder scales the emitter's move
        EXPECT_NEAR(now.x - seen.x, c.follows ? moved : 0.f, 1e-3);
        EXPECT_FLOAT_EQ(now.y, seen.y);
    }
}

TEST(ParticleDrawing, OneBatchWithTheBlendAndTheOpacity) {
    Fixture f;
    ParticleDescription d = still();
    d.blend = eng::kBlendAdditive;
    d.startColor = {1, 0.5f, 0, 1};
    d.finishColor = d.startColor;
    ParticleSystem* ps = f.add(d);
    f.rt.runSeconds(0.5);
    ps->setOpacity(128);
    eng::RenderQueue queue;
    f.scene->visit(queue, eng::Affine::identity(), 255);
    ASSERT_EQ(queue.entries().size(), 1u);
    const auto& batch = std::get<eng::BatchCommand>(queue.entries().front().command);
    // The description's 770/1 on premultiplied texels, as the system still reports it.
    EXPECT_EQ(batch.blend, (eng::BlendFunc{eng::gl::ONE, eng::gl::ONE}));
    EXPECT_EQ(ps->blendFunc(), eng::kBlendAdditive);
    EXPECT_EQ(batch.texture, ps->texture());
    // One item for each living particle, as none of them is transparent or of zero size here.
    ASSERT_EQ(batch.items.size(), ps->particleCount());
    // The node's opacity goes into the alpha only: 1 × 128 gives 128, while red stays at 255 and
    // green is 0.5 of 255, rounded to 128.
    EXPECT_EQ(batch.items.front().color, (eng::Color4B{255, 128, 0, 128}));
    EXPECT_FLOAT_EQ(batch.items.front().size, 10);
    ps->setVisible(false);
    // A new queue, as the first still holds the batch from the earlier visit. The particles are
    // still alive, but a hidden node must add nothing.
    eng::RenderQueue hidden;
    f.scene->visit(hidden, eng::Affine::identity(), 255);
    EXPECT_TRUE(hidden.empty());
}

TEST(ParticleDrawing, InvisibleParticlesAreLeftOutOfTheBatch) {
    struct Case {
        float alpha;
        float size;
        bool drawn;
    };
    for (Case c : {Case{0, 10, false}, Case{1, 0, false}, Case{0.01f, 10, true}}) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " size " << c.size);
        Fixture f;
        ParticleDescription d = still();
        // Both ends get the same alpha, so it does not drift towards visible or invisible during
        // the life.
        d.startColor = d.finishColor = {1, 1, 1, c.alpha};
        d.startSize = c.size;
        ParticleSystem* ps = f.add(d);
        f.rt.runSeconds(0.2);
        // Without living particles an empty batch would prove nothing.
        ASSERT_GT(ps->particleCount(), 0u);
        // An alpha of 0.01 is about 2.5 of 255, faint but not zero, so it must still be drawn. The
        // particles left out of the batch go on living and count in particleCount().
        EXPECT_EQ(f.batch().items.size(), c.drawn ? ps->particleCount() : 0u);
    }
}

// The blend pairs of the game's particle descriptions (assets/*.plist), as the editors mean
// them: drawn with straight-alpha art.
struct DescribedPair {
    const char* name;
    eng::BlendFunc func;
};
constexpr DescribedPair kDescribedPairs[] = {
    {"770/771", {eng::gl::SRC_ALPHA, eng::gl::ONE_MINUS_SRC_ALPHA}},
    {"770/1", {eng::gl::SRC_ALPHA, eng::gl::ONE}},
};

// Turns a GL blend factor into a number for source alpha `sa`. A factor outside the three handled
// here fails the test, so a new pair in the table needs its case added.
double describedFactor(std::uint32_t factor, double sa) {
    switch (factor) {
        case eng::gl::ONE:
            return 1;
        case eng::gl::SRC_ALPHA:
            return sa;
        case eng::gl::ONE_MINUS_SRC_ALPHA:
            return 1 - sa;
        default:
            ADD_FAILURE() << "no reference for factor " << factor;
            return 0;
    }
}

// GL's equation for `pair` in doubles, with the source the editors draw: the texel's straight
// colour times the particle's colour, alpha times alpha; onto the premultiplied `dst`. As
// everywhere in the engine, SRC_ALPHA scales colour only and alpha composites as coverage.
std::uint32_t describedBlend(eng::BlendFunc pair, std::uint32_t texel, eng::Color4F colour,
                             std::uint32_t dst) {
    namespace px = eng::px;
    const double ta = px::alpha(texel) / 255.0;
    const double sa = ta * colour.a;
    // Divides the stored channel by the alpha to get the straight colour back: the soft white
    // texel holds 100 at alpha 100, which gives 1. A fully transparent texel has no colour to
    // recover and counts as black, which also avoids dividing by zero.
    const auto straight = [&](std::uint32_t c, float tint) {
        return ta > 0 ? c / 255.0 / ta * tint : 0.0;
    };
    const double fs = describedFactor(pair.src, sa), fd = describedFactor(pair.dst, sa);
    // Using SRC_ALPHA on the alpha channel too would square it: 0.5 would add only 0.25 of
    // coverage. With 1 the full 0.5 is added.
    const double fsAlpha = pair.src == eng::gl::SRC_ALPHA ? 1.0 : fs;
    // Additive blending can go past 1, so the sum is capped before rounding. It cannot go below 0,
    // as no term is negative.
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::min(1.0, v) * 255.0));
    };
    const auto mix = [&](double s, std::uint32_t d) { return channel(s * fs + d / 255.0 * fd); };
    // For opaque white at alpha 0.55 with 770/771 over a red of 232: 0.55 × 255 + 0.45 × 232 =
    // 244.65, so 245.
    return px::pack(channel(sa * fsAlpha + px::alpha(dst) / 255.0 * fd),
                    mix(straight(px::red(texel), colour.r), px::red(dst)),
                    mix(straight(px::green(texel), colour.g), px::green(dst)),
                    mix(straight(px::blue(texel), colour.b), px::blue(dst)));
}

TEST(ParticleDrawing, PixelsAreTextureTimesColourBlendedAsDescribed) {
    // The table holds every pair the shipped descriptions use.
    const char* assets = std::getenv("MAKEOVER_ASSETS");
    // An unset variable has to stop the test here, before the directory is opened with it.
    ASSERT_TRUE(assets && *assets);
    for (const auto& entry : std::filesystem::directory_iterator(assets)) {
        if (entry.path().extension() != ".plist") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const auto d = eng::loadParticleDescription(entry.path().string());
        ASSERT_TRUE(d.has_value());
        EXPECT_TRUE(std::any_of(std::begin(kDescribedPairs), std::end(kDescribedPairs),
                                [&](const DescribedPair& p) { return p.func == d->blend; }))
            << "no drawing check for blend " << d->blend.src << "/" << d->blend.dst;
    }

    namespace px = eng::px;
    struct Art {
        const char* name;
        std::uint32_t texel;  // premultiplied
    };
    // White as the smoke, the drops and the powder are (opaque at the heart, soft towards the
    // rim), and a coloured one as the flowers and hearts.
    const Art arts[] = {{"white", px::premultiply(255, 255, 255, 255)},
                        {"soft white", px::premultiply(255, 255, 255, 100)},
                        {"coloured", px::premultiply(250, 170, 60, 210)}};
    const eng::Color4F tints[] = {{1, 1, 1, 1}, {0.4f, 0.8f, 1, 1}};
    const float alphas[] = {1, 0.55f, 0.2f};
    // A face, and a translucent canvas where the alpha rule shows.
    const std::uint32_t backgrounds[] = {px::premultiply(232, 196, 170, 255),
                                         px::premultiply(30, 60, 120, 140)};
    constexpr int kSide = 32;
    for (const DescribedPair& pair : kDescribedPairs) {
        for (const Art& art : arts) {
            for (eng::Color4F colour : tints) {
                for (float alpha : alphas) {
                    // Replaces the 1 written in the tint table, so each tint is tried at each
                    // alpha.
                    colour.a = alpha;
                    SCOPED_TRACE(testing::Message()
                                 << pair.name << ", " << art.name << " art, colour " << colour.r
                                 << " " << colour.g << " " << colour.b << " at alpha " << alpha);
                    Fixture f;
                    // One solid colour over the whole texture, so scaling it up to the particle's
                    // size does not change the sampled value.
                    eng::Image image(8, 8);
                    image.fill(art.texel);
                    ParticleDescription d = still();
                    d.maxParticles = 1;
                    d.lifespan = 0.5f;  // one particle, born after half a second
                    // Centred on the 32 px target, the particle reaches from 4 to 28, so the
                    // middle pixel read below is far from its edges.
                    d.startSize = 24;
                    d.startColor = d.finishColor = colour;
                    d.blend = pair.func;
                    d.sourcePosition = {kSide / 2.f, kSide / 2.f};
                    ParticleSystem* ps = f.add(d, nullptr, eng::Texture::create(std::move(image)));
                    // The particle is born at about 0.5 s and lives another 0.5 s, so at 0.6 s it
                    // is there and not close to its end.
                    f.rt.runSeconds(0.6);
                    ASSERT_EQ(ps->particleCount(), 1u);
                    eng::RenderQueue queue;
                    f.scene->visit(queue, eng::Affine::identity(), 255);
                    for (std::uint32_t background : backgrounds) {
                        // Each background gets a target of its own while the queue is used again,
                        // so the second result does not build on the first.
                        eng::Image target(kSide, kSide);
                        target.fill(background);
                        eng::Renderer renderer;
                        renderer.setParallel(false);
                        renderer.execute(queue, target);
                        const std::uint32_t expected =
                            describedBlend(pair.func, art.texel, colour, background);
                        // Well inside the particle, where every sample is the texel itself.
                        EXPECT_TRUE(testsupport::pixelAt(target, kSide / 2, kSide / 2, expected, 1))
                            << "over " << testsupport::describePixel(background);
                    }
                }
            }
        }
    }
}

// Everything random about a particle, for comparing runs.
struct Snapshot {
    std::vector<float> values;
    // Compares the values one by one and exactly. Runs with different particle counts differ in
    // length and so are unequal too.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const ParticleSystem& ps) {
    Snapshot s;
    for (const eng::Particle& p : ps.particles()) {
        // Eight floats for each particle, in the system's own order, so the same particles in
        // another order would not compare equal.
        s.values.insert(s.values.end(), {p.offset.x, p.offset.y, p.size, p.rotation, p.color.r,
                                         p.color.g, p.color.a, p.timeToLive});
    }
    return s;
}

// The still description with a spread on life, speed, direction, size, rotation, colour and
// position, so that a different random sequence shows up in the snapshot.
ParticleDescription noisy() {
    ParticleDescription d = still();
    d.lifespanVariance = 0.5f;
    d.speed = 80;
    d.speedVariance = 40;
    d.angleVariance = 180;
    d.startSizeVariance = 5;
    d.rotationStartVariance = 90;
    d.startColorVariance = {0.5f, 0.5f, 0.5f, 0.5f};
    d.sourcePositionVariance = {10, 10};
    return d;
}

TEST(ParticleRandomness, AFixedSeedGivesTheSameParticlesTwice) {
    auto run = [](std::uint64_t seed) {
        Fixture f;
        // Set after the runtime is up and before the systems are created, in the same order on
        // each run, so that both runs hand out their sequences alike.
        eng::setParticleSeed(seed);
        ParticleSystem* first = f.add(noisy());
        ParticleSystem* second = f.add(noisy());
        f.rt.runSeconds(1.0);
        // The snapshots are copies, since the fixture and its systems are gone when the function
        // returns.
        return std::make_pair(snapshot(*first), snapshot(*second));
    };
    const auto a = run(1234);
    const auto b = run(1234);
    const auto other = run(99);
    // Two empty snapshots would be equal, and the comparisons below would pass without testing
    // anything.
    ASSERT_FALSE(a.first.values.empty());
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    EXPECT_NE(a.first, a.second);  // each system draws its own sequence
    EXPECT_NE(a.first, other.first);
}

}  // namespace
