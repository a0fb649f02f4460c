// An off-screen canvas: a pixel image that nodes are drawn into, and at the same time a node
// that shows that image (anchor (0.5, 0.5) and content size = pixel size, like a sprite).
//
// Drawing maps world (scene) coordinates 1:1 to the canvas' pixels, origin bottom-left: a node
// drawn into it lands where it would land on a screen of the canvas' size. Between begin() and
// end() the nodes given to drawNode() are recorded with their current transform, opacity,
// visibility and children; end() (or flush()) composes them at once, so the pixels are there
// when it returns. saveToFile() writes PNG (with alpha) or JPEG (without) into the writable
// directory at the end of the current frame, before the next frame's timers run.
//
// A save spread over frames (endAndSaveInSlices) is the one exception to that: for a canvas
// that is only saved, by a caller that waits for its completion callback. It composes what
// was recorded and encodes it a slice of rows at a time, ImageSliceWriter::kSlices slices: the
// first at the end of the frame it was asked in, where saveToFile writes, and one at the end of
// each frame after. The file is renamed into place, whole, and the callback runs at the end
// of the last of those frames (the fifth), whatever the thread count or the time the slices
// take. The file's bytes are those end() and saveToFile() write.
//
// Its content is shown with the straight-alpha blend (SRC_ALPHA, 1 − SRC_ALPHA) by default:
// an alpha-only stamp (the spa's reveal brush) lowers a pixel's alpha but keeps its colour,
// leaving straight colour behind, and this blend shows such a pixel as see-through. Content
// drawn over an opaque clear looks the same either way; a canvas cleared to transparent that
// must keep exact soft edges can use setBlendFunc(kBlendPremultiplied).
//
// Depends on Node, the renderer, Texture, the Stage (its save queue and frame image) and the
// file service for the writable directory.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.hpp"
#include "engine/base/Ref.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Node.hpp"

namespace eng {

class RenderTarget : public Node {
public:
    enum class Format { Png, Jpeg };
    // Called after a queued save with the outcome and the full path ("" when refused).
    using SaveCallback = std::function<void(bool ok, const std::string& path)>;
    // Maps a file name to its full path in the writable directory; "" refuses the name.
    using PathResolver = std::function<std::string(std::string_view name)>;

    static constexpr int kMaxSide = 8192;

    // Autoreleased canvas of width × height pixels, transparent; nullptr (and a log line) for a
    // size below 1 or above kMaxSide.
    [[nodiscard]] static RenderTarget* create(int width, int height);
    using Node::init;
    bool init(int width, int height);
    [[nodiscard]] std::string className() const override { return "RenderTarget"; }

    [[nodiscard]] int pixelWidth() const { return m_texture->width(); }
    [[nodiscard]] int pixelHeight() const { return m_texture->height(); }
    // The canvas pixels (premultiplied) and the texture that holds them.
    [[nodiscard]] const Image& image() const;
    [[nodiscard]] Texture* texture() const { return m_texture.get(); }

    // Fills the whole canvas with a straight colour (components 0–1). Anything recorded since
    // begin() and not yet flushed is dropped: the clear covers it.
    void clear(Color4F color);
    // Starts recording; the colour mask is reset to all channels.
    void begin();
    void beginWithClear(Color4F color);
    // Records `node` (and its children) as it is now. Outside begin()/end() it is drawn at
    // once, as if wrapped in begin() and end().
    void drawNode(Node* node);
    // Per-channel write enable for what is recorded next (e.g. alpha only for a reveal brush).
    void setColorMask(bool r, bool g, bool b, bool a);
    // Composes everything recorded so far now and keeps recording (the colour mask stays).
    void flush();
    // Composes what was recorded and stops recording.
    void end();
    [[nodiscard]] bool isRecording() const { return m_recording; }

    // Queues a write of the canvas as it is now into the writable directory under `name`,
    // done at the end of the current frame through a temporary file and a rename. False (and
    // a log line) when the name is refused; a failed write is logged and leaves any older
    // file intact. `done` runs after the write.
    bool saveToFile(const std::string& name, Format format, SaveCallback done = {});
    // Stops recording like end(), but composes nothing yet: queues a save of what was recorded,
    // composed and written over frames as the header says, with saveToFile's refusals, file
    // and callback. What the recorded draws show is taken as it is now: their textures are
    // kept, and one that can still change (another canvas) has everything composed at once.
    // The canvas' pixels are whole once `done` has run; drawing into the canvas or reading
    // image() before that composes the rest at once.
    bool endAndSaveInSlices(const std::string& name, Format format, SaveCallback done = {});
    // Writes the canvas now to `path` (PNG with alpha, or JPEG composed over black).
    [[nodiscard]] bool saveToPath(const std::string& path, Format format) const;

    // How saveToFile finds the writable directory. Without one installed it asks the Stage's
    // file service; with neither every save is refused with a log line. Returns the previous
    // resolver.
    static PathResolver setPathResolver(PathResolver resolver);

    [[nodiscard]] BlendFunc blendFunc() const { return m_blend; }
    void setBlendFunc(BlendFunc b) { m_blend = b; }

    void draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) override;

    RenderTarget();

private:
    // A queued save that has not been written yet: it writes the texture's pixels unless the
    // canvas was drawn into since, in which case it holds the pixels as they were.
    struct PendingSave {
        std::optional<Image> frozen;
    };
    // A save spread over frames whose composition is not done: the draws recorded, the
    // textures they show kept, and the rows [0, composedTo) composed so far.
    struct SlicedCompose {
        RenderQueue queue;
        std::vector<RefPtr<Texture>> textures;
        int composedTo = 0;
    };

    static void record(RenderQueue& queue, Node* node);
    [[nodiscard]] std::string savePath(const std::string& name, const SaveCallback& done) const;
    // Composes the rows of a sliced save up to `row`.
    void composeSlicedTo(int row);
    // Composes `queue` into the canvas, telling its texture which texels that changed.
    void compose(const RenderQueue& queue);
    // The pixels to draw into, after handing the saves still queued their own copy.
    Image& pixelsForDrawing();

    RefPtr<Texture> m_texture;
    Renderer m_renderer;
    RenderQueue m_queue;
    ColorMaskCommand m_mask;
    BlendFunc m_blend = kBlendStraightAlpha;
    bool m_recording = false;
    std::vector<std::weak_ptr<PendingSave>> m_pendingSaves;
    std::unique_ptr<SlicedCompose> m_sliced;
};

// Composes the running scene now and writes the frame as an opaque PNG at `path`, as the
// screen shows it (the scenario runner's `shot`). False and a log line on failure.
[[nodiscard]] bool saveFrameGrab(const std::string& path);

}  // namespace eng
