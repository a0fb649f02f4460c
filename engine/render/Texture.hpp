// A decoded image ready for drawing, shared by the sprites that show it. What the compositor
// may skip or simplify is measured once, when the pixels arrive: whether every texel is opaque,
// whether all texels are one colour, and a clear window in the middle (a picture frame's). Texels a
// render target draws into are never taken as either (they change), and nor are they kept
// resampled.
//
// A texture of PNG art may be created before its pixels exist, its size read from the file
// and its decode left to the decode queue (DecodeQueue.hpp). Every access to the pixels or to
// what is measured of them waits for that decode, or does it on the calling thread when no
// decoder has started on it yet. Main thread only, like every Ref; the renderer's band workers
// read textures only after the renderer made their pixels present.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.hpp"
#include "engine/base/Ref.hpp"
#include "engine/render/FrameRegion.hpp"
#include "engine/render/Image.hpp"

typedef union pixman_image pixman_image_t;  // NOLINT: pixman's own declaration

namespace eng {

class DecodeJob;
class ResampleCache;
struct TextureResamples;

class Texture : public Ref {
public:
    // Autoreleased texture owning `image`; `path` is what the cache knows it by (may be empty).
    [[nodiscard]] static Texture* create(Image image, std::string path = {});
    // Autoreleased transparent texture of the given size (a render target's canvas), known to
    // be one colour without looking at its pixels (at a tablet's size the look took 3 ms).
    [[nodiscard]] static Texture* createTransparent(int width, int height);
    // Autoreleased texture of the job's size whose pixels `job` decodes, on a decoder thread
    // or on the first thread that needs them. Destroyed before any thread started on it, the
    // texture cancels the job. Whoever made the job says why it failed (the texture cache
    // does): the texture only stays transparent.
    [[nodiscard]] static Texture* createDecoding(std::shared_ptr<DecodeJob> job, std::string path);
    Texture();
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Known at once, also while decoding.
    [[nodiscard]] int width() const { return m_decoding ? m_width : m_image.width(); }
    [[nodiscard]] int height() const { return m_decoding ? m_height : m_image.height(); }
    [[nodiscard]] Size size() const {
        return {static_cast<float>(width()), static_cast<float>(height())};
    }
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] const Image& image() const {
        awaitPixels();
        return m_image;
    }
    // For render targets that draw into their texture. The renderer reads the pixels afresh
    // at every draw; from the first call on the texture is taken as changing (neither opaque,
    // single-coloured nor kept resampled), and each call counts as a change of content. The
    // image keeps its size. The change is taken as covering every texel until narrowed.
    [[nodiscard]] Image& mutableImage();
    // The change the last mutableImage() call began left the texels outside `texels` (row 0
    // on top) as they were: a canvas stamped in a corner tells the frame diff so.
    void narrowLastChange(const PixelBox& texels);
    // The box of texels that may differ between content `since` and the present content:
    // empty when it is the present one, nullopt when it is older than the changes kept (or
    // was never this texture's), which means anything may differ.
    [[nodiscard]] std::optional<PixelBox> changedSince(std::uint64_t since) const;
    // Bytes of the decoded pixels (width × height × 4 while decoding: no wait).
    [[nodiscard]] std::size_t byteSize() const {
        return m_decoding
                   ? static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4u
                   : m_image.byteSize();
    }
    // Bytes of the copies kept resampled at a fixed scale (ResampleCache.hpp).
    [[nodiscard]] std::size_t resampledBytes() const;
    // A pixman view of the pixels (created on first use, owned by the texture).
    [[nodiscard]] pixman_image_t* pixman() const;

    // Every texel has alpha 255 (and the pixels never change).
    [[nodiscard]] bool isOpaque() const {
        awaitPixels();
        return m_opaque;
    }
    // Every texel is the same premultiplied word (and the pixels never change).
    [[nodiscard]] bool isSingleColour() const {
        awaitPixels();
        return m_singleColour;
    }
    [[nodiscard]] std::uint32_t colour() const {
        awaitPixels();
        return m_colour;
    }
    // A box of clear texels (every word 0) around the middle of the image, a picture frame's
    // window; empty when there is none worth skipping (and for pixels that change).
    [[nodiscard]] PixelBox clearWindow() const {
        awaitPixels();
        return m_clearWindow;
    }
    [[nodiscard]] bool isChanging() const { return m_changing; }
    // Identifies this texture's content: a new texture, or a change through mutableImage(),
    // gets a number never used before in the process. A decode arriving is no change.
    [[nodiscard]] std::uint64_t contentId() const { return m_contentId; }

    // Whether the pixels are still to come from a decode.
    [[nodiscard]] bool isDecoding() const { return m_decoding != nullptr; }
    // Makes the pixels present: decodes them on this thread when no decoder has started on
    // them, else waits for the one that has. A decode that fails leaves the texture
    // transparent. Every accessor of the pixels calls this.
    void awaitPixels() const {
        if (m_decoding) adoptDecoded();
    }
    // Decodes the pixels on this thread when no decoder has started on them, never waiting
    // for one that has; they arrive at the next access.
    void decodeIfUnstarted() const;

    // The copies `cache` keeps resampled, for the resample cache alone (main thread).
    [[nodiscard]] TextureResamples& resamples(ResampleCache& cache) const;

    // What the compositor may skip or simplify for an image's pixels.
    struct Measure {
        std::uint32_t colour = 0;
        bool opaque = false;
        bool singleColour = false;
        PixelBox clearWindow;
    };
    // Safe on any thread: it reads `image` alone.
    [[nodiscard]] static Measure measure(const Image& image);

    bool init(Image image, std::string path);
    struct TransparentSize {
        int width = 0, height = 0;
    };
    bool init(TransparentSize size);
    bool init(std::shared_ptr<DecodeJob> job, std::string path);

private:
    void adoptDecoded() const;
    void apply(const Measure& m) const;

    // What follows is filled in by adoptDecoded() while decoding, hence mutable.
    mutable Image m_image;
    mutable std::shared_ptr<DecodeJob> m_decoding;
    std::string m_path;
    mutable pixman_image_t* m_pixman = nullptr;
    mutable std::vector<std::unique_ptr<TextureResamples>> m_resamples;  // one per cache
    // The last changes through mutableImage(), oldest first: a canvas stamped several times a
    // frame is still compared box by box with the frame before.
    struct Change {
        std::uint64_t from = 0, to = 0;
        PixelBox texels;
    };
    static constexpr std::size_t kChangesKept = 16;
    std::vector<Change> m_changes;
    std::uint64_t m_contentId = 0;
    int m_width = 0;  // while decoding
    int m_height = 0;
    mutable std::uint32_t m_colour = 0;
    mutable bool m_opaque = false;
    mutable bool m_singleColour = false;
    mutable PixelBox m_clearWindow;
    bool m_changing = false;
};

}  // namespace eng
