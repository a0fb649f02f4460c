// The off-screen canvas: recording into its own queue, composing with its own renderer (so a
// canvas can be drawn from inside any callback), and saves queued on the Stage.
#include "engine/scene/RenderTarget.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/base/Log.hpp"
#include "engine/render/ImageSlices.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"

namespace eng {
namespace {

RenderTarget::PathResolver& resolverSlot() {
    static RenderTarget::PathResolver resolver;
    return resolver;
}

std::uint32_t toByte(float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

bool writeImage(const Image& image, const std::string& path, RenderTarget::Format format) {
    return format == RenderTarget::Format::Png ? image.savePng(path) : image.saveJpeg(path);
}

}  // namespace

// Composed with the stage's switches and copies, as the frames are.
RenderTarget::RenderTarget() : m_renderer(Stage::instance().renderContext()) {
    setAnchorPoint({0.5f, 0.5f});
}

RenderTarget* RenderTarget::create(int width, int height) {
    return createAutoreleased<RenderTarget>(width, height);
}

bool RenderTarget::init(int width, int height) {
    if (!Node::init()) return false;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        logf("render", "cannot create a %d x %d render target (1 to %d pixels a side)", width,
             height, kMaxSide);
        return false;
    }
    m_texture = Texture::createTransparent(width, height);
    if (!m_texture) return false;
    setContentSize({static_cast<float>(width), static_cast<float>(height)});
    return true;
}

RenderTarget::PathResolver RenderTarget::setPathResolver(PathResolver resolver) {
    return std::exchange(resolverSlot(), std::move(resolver));
}

void RenderTarget::clear(Color4F color) {
    const std::uint32_t a = toByte(color.a);
    pixelsForDrawing().fill(px::premultiply(toByte(color.r), toByte(color.g), toByte(color.b), a));
    if (m_recording) {
        m_queue.clear();
        // The mask set before the clear still applies to what is recorded after it.
        if (!(m_mask.r && m_mask.g && m_mask.b && m_mask.a)) m_queue.push(0.f, m_mask);
    }
}

void RenderTarget::begin() {
    m_queue.clear();
    m_mask = ColorMaskCommand{};
    m_recording = true;
}

void RenderTarget::beginWithClear(Color4F color) {
    begin();
    clear(color);
}

void RenderTarget::record(RenderQueue& queue, Node* node) {
    // World coordinates map 1:1 to the canvas: the node keeps the placement its parents give it.
    const Affine parentWorld = node->parent() ? node->parent()->nodeToWorldTransform() : Affine{};
    node->visit(queue, parentWorld, 255);
}

void RenderTarget::drawNode(Node* node) {
    if (!node) return;
    if (m_recording) {
        record(m_queue, node);
        return;
    }
    RenderQueue once;
    record(once, node);
    compose(once);
}

void RenderTarget::setColorMask(bool r, bool g, bool b, bool a) {
    m_mask = ColorMaskCommand{r, g, b, a};
    m_queue.push(0.f, m_mask);
}

void RenderTarget::compose(const RenderQueue& queue) {
    if (queue.empty()) return;
    m_renderer.execute(queue, pixelsForDrawing());
    // Texels beyond what the draws reached are as they were: the frame diff recomposes the
    // canvas' quad in that box alone.
    m_texture->narrowLastChange(m_renderer.lastDrawnBox());
}

void RenderTarget::flush() {
    compose(m_queue);
    m_queue.clear();
    // Each execute starts with every channel enabled; what is recorded next keeps the mask.
    if (m_recording && !(m_mask.r && m_mask.g && m_mask.b && m_mask.a)) m_queue.push(0.f, m_mask);
}

void RenderTarget::end() {
    if (!m_recording) return;
    compose(m_queue);
    m_queue.clear();
    m_recording = false;
}

std::string RenderTarget::savePath(const std::string& name, const SaveCallback& done) const {
    const PathResolver& resolve = resolverSlot();
    const Files* files = Stage::instance().services().files;
    const bool known = resolve || files;
    std::string path =
        resolve ? resolve(name) : (files ? files->writablePathFor(name) : std::string());
    if (path.empty()) {
        logf("render", "cannot save \"%s\": %s", name.c_str(),
             known ? "not a file name in the writable directory" : "no writable directory");
        if (done) done(false, {});
    }
    return path;
}

bool RenderTarget::saveToFile(const std::string& name, Format format, SaveCallback done) {
    const std::string path = savePath(name, done);
    if (path.empty()) return false;
    // The canvas as it is now: drawing into it later in the frame does not change the file.
    // The pixels are copied only if the canvas is drawn into before the write; a snapshot
    // canvas that is only saved is written from its own pixels.
    auto pending = std::make_shared<PendingSave>();
    m_pendingSaves.push_back(pending);
    Stage::instance().queueSave(
        [texture = m_texture, pending, path, format, done = std::move(done)] {
            const Image& image = pending->frozen ? *pending->frozen : texture->image();
            // A failure has been logged by the image saver.
            const bool ok = writeImage(image, path, format);
            if (done) done(ok, path);
        });
    return true;
}

bool RenderTarget::endAndSaveInSlices(const std::string& name, Format format, SaveCallback done) {
    if (!m_recording) begin();
    m_recording = false;
    const std::string path = savePath(name, done);
    if (path.empty()) {
        m_queue.clear();
        return false;
    }
    auto sliced = std::make_unique<SlicedCompose>();
    sliced->queue = std::move(m_queue);
    m_queue = RenderQueue{};
    bool changing = false;
    for (const RenderQueue::Entry& entry : sliced->queue.entries()) {
        const Texture* texture = nullptr;
        if (const auto* quad = std::get_if<QuadCommand>(&entry.command)) texture = quad->texture;
        if (const auto* batch = std::get_if<BatchCommand>(&entry.command)) {
            texture = batch->texture;
        }
        if (!texture) continue;
        // Kept on the main thread, like every count of references.
        sliced->textures.emplace_back(const_cast<Texture*>(texture));
        changing = changing || texture->isChanging();
    }
    // Earlier saves still queued keep the pixels they were asked with.
    pixelsForDrawing();
    m_sliced = std::move(sliced);
    if (changing) composeSlicedTo(pixelHeight());

    auto writer = std::make_shared<ImageSliceWriter>(
        pixelWidth(), pixelHeight(),
        format == Format::Png ? ImageSliceWriter::Format::Png : ImageSliceWriter::Format::Jpeg);
    auto pending = std::make_shared<PendingSave>();
    m_pendingSaves.push_back(pending);
    RefPtr<RenderTarget> self(this);
    Stage::instance().queueSliced([self, writer, pending, path, done = std::move(done)] {
        if (!pending->frozen) self->composeSlicedTo(writer->rows(writer->added()).second);
        writer->add(pending->frozen ? *pending->frozen : self->m_texture->image());
        if (writer->added() < ImageSliceWriter::kSlices) return false;
        // A failure has been logged by the writer.
        const bool ok = writer->write(path);
        // The photo screen built next reads the file: it finds the pixels decoded already.
        if (auto written = writer->takeWritten()) {
            Stage::instance().textureCache().keepWritten(path, std::move(written->bytes),
                                                         std::move(written->image));
        }
        if (done) done(ok, path);
        return true;
    });
    return true;
}

void RenderTarget::composeSlicedTo(int row) {
    if (!m_sliced) return;
    SlicedCompose& sliced = *m_sliced;
    const int to = std::min(row, pixelHeight());
    if (to > sliced.composedTo) {
        m_renderer.executeRows(sliced.queue, m_texture->mutableImage(), sliced.composedTo, to);
        sliced.composedTo = to;
    }
    if (sliced.composedTo >= pixelHeight()) m_sliced.reset();
}

const Image& RenderTarget::image() const {
    // Whoever reads the canvas sees it whole.
    if (m_sliced) const_cast<RenderTarget*>(this)->composeSlicedTo(pixelHeight());
    return m_texture->image();
}

Image& RenderTarget::pixelsForDrawing() {
    composeSlicedTo(pixelHeight());
    for (const std::weak_ptr<PendingSave>& weak : m_pendingSaves) {
        if (const auto pending = weak.lock(); pending && !pending->frozen) {
            pending->frozen = m_texture->image();
        }
    }
    m_pendingSaves.clear();
    return m_texture->mutableImage();
}

bool RenderTarget::saveToPath(const std::string& path, Format format) const {
    return writeImage(image(), path, format);
}

void RenderTarget::draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) {
    if (displayedOpacity == 0) return;
    // Shown, it is shown whole.
    composeSlicedTo(pixelHeight());
    QuadCommand quad;
    quad.texture = m_texture.get();
    quad.size = contentSize();
    quad.source = {0, 0, static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight())};
    quad.transform = world;
    quad.color.a = displayedOpacity;
    quad.blend = m_blend;
    queue.push(globalZOrder(), quad);
}

bool saveFrameGrab(const std::string& path) {
    Stage& stage = Stage::instance();
    stage.drawNow();
    const Image& frame = stage.frameImage();
    if (frame.empty()) {
        logf("render", "cannot grab a frame into %s: nothing composed", path.c_str());
        return false;
    }
    // The screen shows colour only; a pixel an eraser made translucent still looks opaque.
    Image shown = frame;
    std::uint32_t* px = shown.pixels();
    for (std::size_t i = 0, n = static_cast<std::size_t>(shown.width()) * shown.height(); i < n;
         ++i) {
        px[i] |= 0xff000000u;
    }
    return shown.savePng(path, Image::kGrabPngLevel);
}

}  // namespace eng
