// The one way of a frame: the stage draws it once per step and hands it to a sink, which writes
// it into a host's buffer (R G B A or B G R A, rows longer than the frame), the window's
// texture (only the changed rows) or the window's shrunk copy (only the rows they reach). After
// every step, whatever changed, the sink's memory holds the bytes of the whole frame composed
// afresh; rows a surface would not take once are written with the next frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/HostFrame.h"
#include "engine/host/HostFrame.hpp"
#include "engine/render/FrameShrink.hpp"
#include "engine/render/FrameSink.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace {

constexpr int kWidth = 61, kHeight = 47;          // rows of a width that is no multiple of four
constexpr int kShrunkW = 45, kShrunkH = 30;       // the window on a smaller screen
constexpr std::uint32_t kSentinel = 0x5a5a5a5au;  // past each row of the memory
constexpr int kPadding = 3;

// A node that counts the times it is drawn: the frames composed.
class Counted : public eng::Node {
public:
    void draw(eng::RenderQueue& queue, const eng::Affine& world, std::uint8_t opacity) override {
        ++draws;
        Node::draw(queue, world, opacity);
    }
    int draws = 0;
};

// Memory that keeps what was written into it, as a window's texture does; a lock can be refused.
class Memory final : public eng::FrameSurface {
public:
    Memory(int width, int height)
        : m_width(width),
          m_height(height),
          pixels(static_cast<std::size_t>((width + kPadding) * height), kSentinel) {}
    [[nodiscard]] int width() const override { return m_width; }
    [[nodiscard]] int height() const override { return m_height; }
    [[nodiscard]] std::optional<eng::PixelBuffer> lock(eng::RowBand rows) override {
        EXPECT_TRUE(0 <= rows.first && rows.first < rows.second && rows.second <= m_height);
        if (refuseNext) {
            refuseNext = false;
            return std::nullopt;
        }
        locked.push_back(rows);
        return eng::PixelBuffer{pixels.data() + rows.first * (m_width + kPadding), m_width,
                                rows.second - rows.first, m_width + kPadding,
                                eng::PixelBuffer::Order::Bgra};
    }
    void unlock() override {}

    int m_width, m_height;
    std::vector<std::uint32_t> pixels;
    std::vector<eng::RowBand> locked;
    bool refuseNext = false;
};

// The scene as it is now, composed whole by a renderer of its own onto opaque black.
eng::Image composedAfresh() {
    eng::RenderQueue queue;
    eng::Stage::instance().runningScene()->visit(queue, eng::Affine::identity(), 255);
    eng::Image frame(kWidth, kHeight);
    eng::Renderer renderer;
    renderer.execute(queue, frame, 0xff000000u);
    return frame;
}

enum class Sink { HostRgba, HostBgra, Texture, Shrink };

struct Case {
    const char* name;
    Sink sink;
    bool refuseALock;  // the surface refuses the lock of the frame that moves the square up
};

// What the sink's memory must hold after a step: the frame composed afresh, in its bytes.
std::vector<std::uint32_t> expected(Sink sink, const eng::Image& frame) {
    const int w = sink == Sink::Shrink ? kShrunkW : kWidth;
    const int h = sink == Sink::Shrink ? kShrunkH : kHeight;
    std::vector<std::uint32_t> words(static_cast<std::size_t>((w + kPadding) * h), kSentinel);
    if (sink == Sink::Shrink) {
        eng::FrameShrink(kWidth, kHeight, w, h)
            .rows(frame.pixels(), kWidth, words.data(), w + kPadding, 0, h);
        return words;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = frame.pixel(x, y);
            words[static_cast<std::size_t>(y * (w + kPadding) + x)] =
                sink == Sink::HostRgba ? eng::HostFrame::rgbaWord(p) : p;
        }
    }
    return words;
}

// The first word where `got` differs from `want`, as "x,y: got ≠ want", or "" when none does.
std::string firstDifference(const std::vector<std::uint32_t>& got,
                            const std::vector<std::uint32_t>& want, int stride) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) {
            return testing::PrintToString(i % static_cast<std::size_t>(stride)) + "," +
                   testing::PrintToString(i / static_cast<std::size_t>(stride)) + ": " +
                   testing::PrintToString(got[i]) + " instead of " +
                   testing::PrintToString(want[i]);
        }
    }
    return "";
}

TEST(FrameSink, EachSinkHoldsTheWholeFrameAfterEveryStepDrawnOnce) {
    const Case cases[] = {
        {"the host's RGBA buffer", Sink::HostRgba, false},
        {"the host's BGRA buffer", Sink::HostBgra, false},
        {"the window's texture", Sink::Texture, false},
        {"the window's shrunk frame", Sink::Shrink, false},
        {"the window's texture, a lock refused", Sink::Texture, true},
        {"the window's shrunk frame, a lock refused", Sink::Shrink, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool host = c.sink == Sink::HostRgba || c.sink == Sink::HostBgra;
        // A host asks for a frame when it wants one; the window has the stage draw every frame.
        eng::HeadlessConfig config;
        config.visibleSize = {kWidth, kHeight};
        config.drawFrames = !host;
        eng::HeadlessRuntime rt(config);
        eng::Stage& stage = rt.stage();
        stage.renderer().setSkipUnchanged(true);

        eng::Scene* scene = eng::Scene::create();
        // Bands of colour, so a row out of place shows, and a square that moves over them.
        eng::ColorLayer* top = nullptr;
        for (int i = 0; i < 5; ++i) {
            eng::ColorLayer* band = eng::ColorLayer::create(
                {static_cast<std::uint8_t>(40 * i), static_cast<std::uint8_t>(200 - 30 * i),
                 static_cast<std::uint8_t>(90 + 13 * i), 255});
            band->setContentSize({kWidth, 10});
            band->setPosition(0, static_cast<float>(10 * i));
            scene->addChild(band);
            top = band;
        }
        eng::ColorLayer* square = eng::ColorLayer::create({250, 240, 20, 200});
        square->setContentSize({9, 7});
        scene->addChild(square);
        auto* counted = eng::createAutoreleased<Counted>();
        scene->addChild(counted);
        stage.runWithScene(scene);

        Memory surface(c.sink == Sink::Shrink ? kShrunkW : kWidth,
                       c.sink == Sink::Shrink ? kShrunkH : kHeight);
        std::vector<std::uint32_t> hostBuffer(surface.pixels.size(), kSentinel);
        std::unique_ptr<eng::SurfaceSink> sink;
        if (c.sink == Sink::Texture) sink = std::make_unique<eng::CopySink>(surface);
        if (c.sink == Sink::Shrink)
            sink = std::make_unique<eng::ShrinkSink>(surface, kWidth, kHeight);
        if (sink) stage.setFrameSink(sink.get());

        // The first frame; the square moved up; the top band's colour changed (rows above
        // those the square changed); the square moved to the bottom edge; nothing changed; the
        // square's colour changed.
        const auto step = [&](const std::function<void()>& change) {
            change();
            rt.runFrames(1);
            if (host) {
                const MakeoverPixelBuffer buffer{
                    hostBuffer.data(), kWidth, kHeight, kWidth + kPadding,
                    c.sink == Sink::HostRgba ? MAKEOVER_FORMAT_RGBA_8888
                                             : MAKEOVER_FORMAT_BGRA_8888};
                ASSERT_EQ(eng::HostFrame::compose(&buffer), MAKEOVER_OK);
            }
        };
        const std::function<void()> changes[] = {
            [] {},
            [&] {
                square->setPosition(20, 30);
                surface.refuseNext = c.refuseALock;
            },
            [&] {
                top->setColor({255, 255, 255, 255});
            },
            [&] { square->setPosition(50, 0); },
            [] {},
            [&] {
                square->setColor({10, 250, 250, 255});
            },
        };
        int frame = 0;
        for (const auto& change : changes) {
            SCOPED_TRACE(testing::Message() << "step " << frame);
            const int drawsBefore = counted->draws;
            step(change);
            EXPECT_EQ(counted->draws - drawsBefore, 1) << "frames composed in one step";
            const std::vector<std::uint32_t>& got = host ? hostBuffer : surface.pixels;
            // The refused frame's rows wait for the next one.
            if (!(c.refuseALock && frame == 1)) {
                EXPECT_EQ(firstDifference(got, expected(c.sink, composedAfresh()),
                                          surface.width() + kPadding),
                          "");
            }
            ++frame;
        }
        // A surface that keeps what it shows is written only in the rows that changed: none of
        // the frames after the first is locked whole (the rows of a refused lock and of the
        // next frame span it).
        if (sink && !c.refuseALock) {
            ASSERT_FALSE(surface.locked.empty());
            for (std::size_t i = 1; i < surface.locked.size(); ++i) {
                EXPECT_LT(surface.locked[i].second - surface.locked[i].first, surface.height());
            }
        }
        stage.setFrameSink(nullptr);
    }
}

}  // namespace
