#include "engine/render/Texture.hpp"

#include <pixman.h>

#include <atomic>
#include <cstring>

#include "engine/base/Assert.hpp"
#include "engine/render/DecodeQueue.hpp"
#include "engine/render/ResampleCache.hpp"

namespace eng {
namespace {

std::uint64_t nextContentId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Texture* Texture::create(Image image, std::string path) {
    return createAutoreleased<Texture>(std::move(image), std::move(path));
}

Texture* Texture::createTransparent(int width, int height) {
    return createAutoreleased<Texture>(TransparentSize{width, height});
}

Texture* Texture::createDecoding(std::shared_ptr<DecodeJob> job, std::string path) {
    return createAutoreleased<Texture>(std::move(job), std::move(path));
}

Texture::Texture() : m_contentId(nextContentId()) {}

bool Texture::init(Image image, std::string path) {
    m_image = std::move(image);
    m_path = std::move(path);
    m_contentId = nextContentId();
    // A texture already handed out for drawing stays unmeasured, since its texels may differ by
    // the next frame.
    if (!m_changing) apply(measure(m_image));
    return true;
}

bool Texture::init(TransparentSize size) {
    m_image = Image(size.width, size.height);
    m_contentId = nextContentId();
    // What measure() would find: every word 0.
    if (!m_changing) apply({0u, false, !m_image.empty(), {}});
    return true;
}

bool Texture::init(std::shared_ptr<DecodeJob> job, std::string path) {
    if (!job) return false;
    m_width = job->width();
    m_height = job->height();
    m_decoding = std::move(job);
    m_path = std::move(path);
    m_contentId = nextContentId();
    return true;
}

namespace {

// Images this small are drawn too cheaply for a window to pay.
constexpr int kWindowFrom = 64;

bool clearRun(const std::uint32_t* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// The clear box around the middle texel: the clear run of the middle row, then the rows above
// and below it while that run is clear in them. Empty when the middle texel is not clear.
PixelBox clearWindowOf(const Image& image) {
    const int w = image.width(), h = image.height();
    if (w < kWindowFrom || h < kWindowFrom) return {};
    const std::uint32_t* p = image.pixels();
    const auto row = [&](int y) { return p + static_cast<std::ptrdiff_t>(y) * w; };
    const int cx = w / 2, cy = h / 2;
    const std::uint32_t* middle = row(cy);
    if (middle[cx] != 0) return {};
    int x0 = cx, x1 = cx + 1;
    while (x0 > 0 && middle[x0 - 1] == 0) --x0;
    while (x1 < w && middle[x1] == 0) ++x1;
    int y0 = cy, y1 = cy + 1;
    while (y0 > 0 && clearRun(row(y0 - 1) + x0, x1 - x0)) --y0;
    while (y1 < h && clearRun(row(y1) + x0, x1 - x0)) ++y1;
    const PixelBox box{x0, y0, x1, y1};
    // A window narrower than a few texels skips too little to be worth a look.
    return box.width() >= 8 && box.height() >= 8 ? box : PixelBox{};
}

}  // namespace

Texture::Measure Texture::measure(const Image& image) {
    Measure m;
    if (image.empty()) return m;
    const std::uint32_t* p = image.pixels();
    const std::size_t n = image.byteSize() / 4;
    const std::uint32_t first = p[0];
    // One pass, branch-free inside: the AND of every alpha and the OR of every difference,
    // eight words a step in four independent pairs of words, the rest one by one.
    const std::uint64_t firstPair = (std::uint64_t{first} << 32) | first;
    std::uint64_t and0 = ~std::uint64_t{0}, and1 = and0, and2 = and0, and3 = and0;
    std::uint64_t or0 = 0, or1 = 0, or2 = 0, or3 = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        and0 &= w[0];
        and1 &= w[1];
        and2 &= w[2];
        and3 &= w[3];
        or0 |= w[0] ^ firstPair;
        or1 |= w[1] ^ firstPair;
        or2 |= w[2] ^ firstPair;
        or3 |= w[3] ^ firstPair;
    }
    const std::uint64_t ands = and0 & and1 & and2 & and3;
    const std::uint64_t ors = or0 | or1 | or2 | or3;
    std::uint32_t alphas =
        static_cast<std::uint32_t>(ands) & static_cast<std::uint32_t>(ands >> 32);
    std::uint32_t differences =
        static_cast<std::uint32_t>(ors) | static_cast<std::uint32_t>(ors >> 32);
    for (; i < n; ++i) {
        alphas &= p[i];
        differences |= p[i] ^ first;
    }
    m.opaque = (alphas & 0xff000000u) == 0xff000000u;
    m.singleColour = differences == 0;
    m.colour = first;
    if (!m.opaque && !m.singleColour) m.clearWindow = clearWindowOf(image);
    return m;
}

void Texture::apply(const Measure& m) const {
    m_opaque = m.opaque;
    m_singleColour = m.singleColour;
    m_colour = m.colour;
    m_clearWindow = m.clearWindow;
}

void Texture::adoptDecoded() const {
    // Cleared first: nothing below sees the texture as still decoding.
    const std::shared_ptr<DecodeJob> job = std::move(m_decoding);
    DecodeJob::Result result = job->take();
    m_image = std::move(result.image);
    apply(result.measure);
    // Decoding on demand the cache takes no verdict (it would decode everything): the first
    // use says what failed.
    if (!result.error.empty() && DecodeQueue::decodesOnDemand())
        Image::logDecodeFailure(job->file(), result.error);
}

void Texture::decodeIfUnstarted() const {
    if (m_decoding) m_decoding->runIfQueued();
}

Image& Texture::mutableImage() {
    awaitPixels();
    m_changing = true;
    m_opaque = m_singleColour = false;
    m_clearWindow = {};
    const std::uint64_t from = m_contentId;
    m_contentId = nextContentId();
    if (m_changes.size() == kChangesKept) m_changes.erase(m_changes.begin());
    m_changes.push_back({from, m_contentId, PixelBox{0, 0, m_image.width(), m_image.height()}});
    m_resamples.clear();
    return m_image;
}

void Texture::narrowLastChange(const PixelBox& texels) {
    ENG_ASSERT(!m_changes.empty() && m_changes.back().to == m_contentId,
               "narrowLastChange() follows a mutableImage() call");
    Change& last = m_changes.back();
    last.texels = last.texels.intersect(texels);
    if (last.texels.empty()) last.texels = PixelBox{};
}

std::optional<PixelBox> Texture::changedSince(std::uint64_t since) const {
    PixelBox box;
    if (since == m_contentId) return box;
    // Back from the present, through each change, to the one that started from `since`.
    std::uint64_t reached = m_contentId;
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
        if (it->to != reached) return std::nullopt;
        box = box.unite(it->texels);
        if (it->from == since) return box;
        reached = it->from;
    }
    return std::nullopt;
}

std::size_t Texture::resampledBytes() const {
    std::size_t total = 0;
    for (const auto& kept : m_resamples) {
        for (const Resample& r : kept->entries) total += r.pixels.byteSize();
    }
    return total;
}

TextureResamples& Texture::resamples(ResampleCache& cache) const {
    awaitPixels();
    for (const auto& kept : m_resamples) {
        if (kept->cache == &cache) return *kept;
    }
    // Lists left behind by caches that are gone.
    std::erase_if(m_resamples, [](const auto& kept) { return kept->cache == nullptr; });
    m_resamples.push_back(std::make_unique<TextureResamples>(this, &cache));
    return *m_resamples.back();
}

Texture::~Texture() {
    if (m_decoding) m_decoding->cancel();
    // Released here, before the members are destroyed, because the view points into m_image's
    // buffer.
    if (m_pixman) pixman_image_unref(m_pixman);
}

pixman_image_t* Texture::pixman() const {
    awaitPixels();
    if (!m_pixman && !m_image.empty()) {
        // pixman borrows the buffer instead of copying it, so later writes show through the same
        // view, which holds only while m_image keeps its storage. The stride is in bytes, 4 per
        // pixel.
        m_pixman = pixman_image_create_bits(PIXMAN_a8r8g8b8, m_image.width(), m_image.height(),
                                            const_cast<std::uint32_t*>(m_image.pixels()),
                                            m_image.width() * 4);
    }
    return m_pixman;
}

}  // namespace eng
