// The resample cache, a pass of the compositor: textures kept resampled at a fixed placement.
// A sprite shown at the same scale frame after frame (screen-fit art) costs a bilinear
// resample of its whole box every frame; instead the resampled pixels of that box are kept
// with the texture and composed from as an integer-placed image. A placement is kept only
// once it has been drawn in three frames running, so that animated scales, rotations and
// sub-pixel moves, whose placement changes every frame, keep the general path and never fill
// the cache; a copy not drawn for a while is dropped, and all of a texture's go with it (or
// with a change of its pixels). The copies a cache made go with the cache too.
// Main thread only: the copies are made before the frame is split into bands (a large one in
// rows on the compositor's threads). Internal to engine/render (a pass of Renderer.cpp).
// Depends on the draw list, RenderGeometry, Texture, pixman and the worker pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/DrawList.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderGeometry.hpp"

namespace eng {

class ResampleCache;
class Texture;

// Where a texture view is resampled to: the texel rect, the map from target to texels and the
// box of target pixels it covers.
struct ResampleKey {
    int vx0 = 0, vy0 = 0, vx1 = 0, vy1 = 0;
    double a = 0, b = 0, c = 0, d = 0, tx = 0, ty = 0;
    geom::PixRect bounds;
    bool operator==(const ResampleKey& o) const {
        return vx0 == o.vx0 && vy0 == o.vy0 && vx1 == o.vx1 && vy1 == o.vy1 && a == o.a &&
               b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty &&
               bounds.x0 == o.bounds.x0 && bounds.y0 == o.bounds.y0 && bounds.x1 == o.bounds.x1 &&
               bounds.y1 == o.bounds.y1;
    }
};

struct Resample {
    ResampleKey key;
    Image pixels;             // bounds-sized once begun; empty while only a candidate
    std::uint64_t seen = 0;   // the frame it was last drawn in
    std::uint64_t first = 0;  // the frame it was first drawn in, since it was last missing
    int rows = 0;             // rows of `pixels` made so far (drawn from once all are)
};

// One texture's copies kept by one cache. The texture owns it, so that the copies go with the
// texture; the cache lists it, to age and count them, and empties it when it goes.
struct TextureResamples {
    TextureResamples(const Texture* texture, ResampleCache* keptBy);
    ~TextureResamples();
    TextureResamples(const TextureResamples&) = delete;
    TextureResamples& operator=(const TextureResamples&) = delete;

    const Texture* owner;
    ResampleCache* cache;  // nullptr once that cache is gone
    std::vector<Resample> entries;
};

class ResampleCache {
public:
    // Bytes of copies one cache keeps at most.
    static constexpr std::size_t kBudget = 48u << 20;

    ResampleCache() = default;
    // Drops every copy it made.
    ~ResampleCache();
    ResampleCache(const ResampleCache&) = delete;
    ResampleCache& operator=(const ResampleCache&) = delete;

    // The frame count: one per frame composed onto a cleared target.
    [[nodiscard]] std::uint64_t frame() const { return m_frame; }
    // Starts a frame (`frames` on from the last): copies not drawn for a while are dropped.
    void nextFrame(std::uint64_t frames = 1);
    // Bytes of every copy this cache keeps.
    [[nodiscard]] std::size_t totalBytes() const;
    // Whether a placement drawn last is still to be copied, or its copy is not whole yet.
    [[nodiscard]] bool hasUnmade() const;

    // Points each visible textured draw of an optimised frame onto `target` that reaches
    // `region` at a copy of its texture resampled at its placement, once it has one (made
    // here, on up to `threads` threads).
    void useCopies(std::vector<Draw>& draws, const Image& target, const geom::PixRect& region,
                   int threads);

private:
    friend struct TextureResamples;
    [[nodiscard]] const Image* copyFor(const QuadCommand& q, const QuadPlace& quad,
                                       const geom::PixRect& whole, int threads, geom::PixRect& at);

    std::vector<TextureResamples*> m_textures;
    std::uint64_t m_frame = 1;
    // Pixels of the copies made in frame m_madeFrame.
    std::uint64_t m_madeFrame = 0;
    std::int64_t m_madePixels = 0;
};

}  // namespace eng
