#include "engine/render/ResampleCache.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <variant>

#include "engine/base/WorkerPool.hpp"
#include "engine/render/AlphaEraser.hpp"
#include "engine/render/Doubling.hpp"
#include "engine/render/PixmanImage.hpp"
#include "engine/render/Texture.hpp"

namespace eng {

using geom::area;
using geom::Mat;
using geom::PixRect;
using geom::Placement;

namespace {

constexpr std::int64_t kResampleMinPixels = std::int64_t{64} * 64;
constexpr std::size_t kResamplesPerTexture = 4;
// Frames running a placement is drawn in before it is kept: a copy costs a frame's resample
// and its own memory, and pays only when it is drawn from twice or more. On the third frame
// the placement is also plainly still (two grabs in a row, or a grab and a snapshot taken the
// frame after, make no copy that nothing will draw again).
constexpr std::uint64_t kResampleAfterFrames = 3;

// Threads a copy of this many pixels or more is resampled on, when the frame has them.
constexpr std::int64_t kResampleSplitPixels = std::int64_t{192} * 1024;

}  // namespace

TextureResamples::TextureResamples(const Texture* texture, ResampleCache* keptBy)
    : owner(texture), cache(keptBy) {
    if (cache) cache->m_textures.push_back(this);
}

TextureResamples::~TextureResamples() {
    if (!cache) return;
    auto& list = cache->m_textures;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ResampleCache::~ResampleCache() {
    // The textures keep their (emptied) lists for a cache made later.
    for (TextureResamples* r : m_textures) {
        r->cache = nullptr;
        r->entries.clear();
    }
}

void ResampleCache::nextFrame(std::uint64_t frames) {
    // A copy is kept for half a second of frames it is not drawn in (a screen that hides and
    // shows a layer again), a candidate or a copy not yet whole only until the frame after.
    constexpr std::uint64_t kKeepFrames = 30;
    m_frame += frames;
    for (TextureResamples* r : m_textures) {
        std::erase_if(r->entries, [this](const Resample& e) {
            const std::uint64_t keep = e.rows < e.key.bounds.height() ? 1 : kKeepFrames;
            return e.seen + keep < m_frame;
        });
    }
}

std::size_t ResampleCache::totalBytes() const {
    std::size_t total = 0;
    for (const TextureResamples* r : m_textures) {
        for (const Resample& e : r->entries) total += e.pixels.byteSize();
    }
    return total;
}

bool ResampleCache::hasUnmade() const {
    for (const TextureResamples* r : m_textures) {
        for (const Resample& e : r->entries) {
            if (e.seen + 1 >= m_frame && e.rows < e.key.bounds.height()) return true;
        }
    }
    return false;
}

void ResampleCache::useCopies(std::vector<Draw>& draws, const Image& target, const PixRect& region,
                              int threads) {
    const PixRect whole{0, 0, target.width(), target.height()};
    for (Draw& d : draws) {
        const auto* q = std::get_if<QuadCommand>(d.command);
        if (!d.hidden && q && d.quad && q->texture->image().pixels() != target.pixels() &&
            !d.bounds.intersect(region).empty()) {
            d.resampled = copyFor(*q, *d.quad, whole, threads, d.resampledAt);
        }
    }
}

const Image* ResampleCache::copyFor(const QuadCommand& q, const QuadPlace& quad,
                                    const PixRect& whole, int threads, PixRect& at) {
    const Placement& p = quad.placed;
    const Texture& texture = *q.texture;
    if (texture.isChanging() || texture.isSingleColour() || p.integerTranslation || p.nearest ||
        isAlphaErase(q.blend, {})) {
        return nullptr;
    }
    ResampleKey key;
    key.vx0 = quad.view.x0;
    key.vy0 = quad.view.y0;
    key.vx1 = quad.view.x1;
    key.vy1 = quad.view.y1;
    const Mat& m = p.toSource;
    key.a = m.a, key.b = m.b, key.c = m.c, key.d = m.d, key.tx = m.tx, key.ty = m.ty;
    key.bounds = p.bounds.intersect(whole);
    if (area(key.bounds) < kResampleMinPixels) return nullptr;
    const std::uint64_t frame = m_frame;
    std::vector<Resample>& list = texture.resamples(*this).entries;
    Resample* entry = nullptr;
    for (Resample& e : list) {
        if (e.key == key) entry = &e;
    }
    if (!entry) {
        if (list.size() >= kResamplesPerTexture) {
            list.erase(std::min_element(
                list.begin(), list.end(),
                [](const Resample& a, const Resample& b) { return a.seen < b.seen; }));
        }
        list.push_back({key, {}, frame, frame});
        return nullptr;
    }
    if (entry->seen + 1 < frame) entry->first = frame;  // away for a while: seen anew
    entry->seen = frame;
    const int width = key.bounds.width();
    const int height = key.bounds.height();
    if (entry->rows < height) {
        const std::int64_t pixels = area(key.bounds);
        const std::size_t bytes = static_cast<std::size_t>(pixels) * 4;
        if (frame - entry->first < kResampleAfterFrames - 1 ||
            (entry->pixels.empty() && totalBytes() + bytes > kBudget))
            return nullptr;
        // A frame makes a quarter of a frame's worth of copy rows per thread at most (half a
        // frame's on one thread): a screen's art
        // all still at once would otherwise be resampled twice over in one frame, into fresh
        // memory whose first touch costs as much again. A copy is made over as many frames as
        // that takes, and is drawn from once it is whole; until then, the general path.
        if (m_madeFrame != frame) {
            m_madeFrame = frame;
            m_madePixels = 0;
        }
        const std::int64_t left =
            area(whole) * static_cast<std::int64_t>(std::max(threads, 2)) / 4 - m_madePixels;
        if (left < width) return nullptr;
        const int y0 = entry->rows;
        const int y1 = static_cast<int>(std::min<std::int64_t>(height, y0 + left / width));
        m_madePixels += static_cast<std::int64_t>(y1 - y0) * width;
        // The same sampling as the general path: the same transform and the same pixel
        // centres, written out instead of blended.
        const Image& texels = texture.image();
        const PixRect& v = quad.view;
        PixmanImage view(
            wrap(const_cast<std::uint32_t*>(texels.pixels()) +
                     static_cast<std::size_t>(v.y0) * static_cast<std::size_t>(texels.width()) +
                     static_cast<std::size_t>(v.x0),
                 v.width(), v.height(), texels.width()));
        pixman_transform_t t;
        const pixman_f_transform_t ft = m.pixman();
        if (!view.get() || !pixman_transform_from_pixman_f_transform(&t, &ft)) return nullptr;
        pixman_image_set_repeat(view.get(), PIXMAN_REPEAT_PAD);
        pixman_image_set_transform(view.get(), &t);
        pixman_image_set_filter(view.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
        const std::optional<Doubled> doubled = asDoubling(t);
        // Every row is written before the copy is drawn from: no clearing first.
        if (entry->pixels.empty())
            entry->pixels = Image(width, height, Image::Words(static_cast<std::size_t>(pixels)));
        Image& copy = entry->pixels;
        // Rows apart on the compositor's threads (a full-screen copy at a tablet's size is
        // some 15 ms on one): each pixel is sampled from its own centre, so the rows do not
        // depend on how they are split, nor on the frames they are made in.
        const int rows = y1 - y0;
        const int parts =
            threads > 1 && static_cast<std::int64_t>(rows) * width >= kResampleSplitPixels
                ? std::max(1, std::min({2 * threads, WorkerPool::kMaxThreads, rows}))
                : 1;
        std::atomic<bool> failed = false;
        const std::function<void(int)> part = [&](int i) {
            const int r0 = y0 + rows * i / parts;
            const int r1 = y0 + rows * (i + 1) / parts;
            std::uint32_t* out = copy.pixels() + static_cast<std::ptrdiff_t>(r0) * width;
            if (doubled) {
                std::vector<std::uint64_t> sums;
                doubling::sample(
                    {texels.pixels() + static_cast<std::ptrdiff_t>(v.y0) * texels.width() + v.x0,
                     v.width(), v.height(), texels.width()},
                    key.bounds.x0 + doubled->shiftX, key.bounds.y0 + r0 + doubled->shiftY,
                    {out, width, r1 - r0, width}, sums);
                return;
            }
            PixmanImage dst(wrap(out, width, r1 - r0, width));
            if (!dst.get()) {
                failed = true;
                return;
            }
            pixman_image_composite32(PIXMAN_OP_SRC, view.get(), nullptr, dst.get(), key.bounds.x0,
                                     key.bounds.y0 + r0, 0, 0, 0, 0, width, r1 - r0);
        };
        if (parts > 1) {
            WorkerPool::instance().run(parts, threads - 1, part);
        } else {
            part(0);
        }
        if (failed) {
            entry->pixels = Image();
            entry->rows = 0;
            return nullptr;
        }
        entry->rows = y1;
        if (y1 < height) return nullptr;
    }
    at = key.bounds;
    return &entry->pixels;
}

}  // namespace eng
