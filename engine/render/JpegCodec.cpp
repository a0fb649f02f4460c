// JPEG decoding and encoding through the TurboJPEG 2.1 API.
//
// Decoding is strict: any libjpeg warning (a truncated file, corrupt entropy data) refuses
// the image instead of showing a half-grey picture. Formats this library build cannot read
// (12-bit samples; arithmetic coding where it is compiled out) are refused the same way.
// The work of a decode is bounded before it starts: a progressive file may repeat a scan
// without a warning, and each repeat passes over every block of its components again (a
// poster-sized file of 16-byte scans would hold the decoding thread for minutes).
// A save spread over frames encodes through libjpeg's own interface, a slice of rows at a
// time, with the settings TurboJPEG's encode uses (the same library underneath): the same
// bytes. It also decodes those bytes back as they are written, with decodeJpeg's settings, so
// that the saver holds the image the file shows once the file is written.
// Encoding drops alpha by writing the premultiplied colour channels as they are, which is the
// image composed over black: what a render target with alpha below 255 shows on black.
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "engine/base/Log.hpp"
#include "engine/render/ImageCodecs.hpp"

namespace eng::codec {
namespace {

struct Handle {
    tjhandle h = nullptr;
    explicit Handle(tjhandle handle) : h(handle) {}
    ~Handle() {
        if (h) tjDestroy(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// The TurboJPEG pixel format whose bytes form our native 0xAARRGGBB word.
constexpr int kNativeFormat = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;
constexpr int kNativeFormatNoAlpha =
    std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;

// How many times over a file's scans may pass over its blocks. Every coefficient in a scan of
// its own, the finest split the format has without successive approximation, takes 64; the
// progression of libjpeg and of the encoders built on it takes six or fewer. Time beyond that
// buys no picture: TurboJPEG's own limit of 500 scans still lets a 2048-pixel poster take a
// quarter of a second.
constexpr std::uint64_t kMaxPasses = 64;

struct Component {
    int id = -1;
    std::uint64_t blocks = 0;
};

std::uint32_t readBe16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// Walks the markers and counts the blocks each scan passes over, the entropy-coded data
// skipped as it stands (a byte 0xff in it is followed by 0x00 or a restart marker). A file the
// walk cannot follow is left to the decoder, which refuses it. Empty when the scans stay
// within kMaxPasses, else why they do not.
std::string scanWork(std::span<const std::uint8_t> bytes) {
    std::vector<Component> components;
    std::uint64_t imageBlocks = 0, scanBlocks = 0, scans = 0;
    std::size_t pos = 2;  // after SOI
    while (pos + 4 <= bytes.size()) {
        if (bytes[pos] != 0xff) break;
        const std::uint8_t marker = bytes[pos + 1];
        if (marker == 0xff) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xd9) break;  // EOI
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            pos += 2;
            continue;
        }
        const std::size_t length = readBe16(bytes.data() + pos + 2);
        if (length < 2 || bytes.size() - pos - 2 < length) break;
        const std::uint8_t* segment = bytes.data() + pos + 4;
        const std::size_t size = length - 2;
        // SOF0-SOF15 but DHT (c4), JPG (c8) and DAC (cc).
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && components.empty() && size >= 6) {
            const std::uint64_t height = readBe16(segment + 1), width = readBe16(segment + 3);
            const std::size_t count = segment[5];
            if (size < 6 + 3 * count) break;
            std::uint64_t hMax = 1, vMax = 1;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t sampling = segment[6 + 3 * i + 1];
                hMax = std::max<std::uint64_t>(hMax, sampling >> 4);
                vMax = std::max<std::uint64_t>(vMax, sampling & 15);
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* c = segment + 6 + 3 * i;
                const std::uint64_t h = std::max(1, c[1] >> 4), v = std::max(1, c[1] & 15);
                // The component's own samples, in blocks of 8 x 8.
                const std::uint64_t across = (width * h + 8 * hMax - 1) / (8 * hMax);
                const std::uint64_t down = (height * v + 8 * vMax - 1) / (8 * vMax);
                components.push_back({c[0], across * down});
                imageBlocks += across * down;
            }
        }
        pos += 2 + length;
        if (marker != 0xda) continue;  // SOS: its data follows
        ++scans;
        const std::size_t inScan = size >= 1 ? segment[0] : 0;
        for (std::size_t i = 0; i < inScan && 1 + 2 * i < size; ++i) {
            for (const Component& c : components) {
                if (c.id == segment[1 + 2 * i]) scanBlocks += c.blocks;
            }
        }
        if (imageBlocks > 0 && scanBlocks > kMaxPasses * imageBlocks) {
            return format("its scans pass over its blocks more than %llu times (by scan %llu)",
                          static_cast<unsigned long long>(kMaxPasses),
                          static_cast<unsigned long long>(scans));
        }
        // To the next marker: 0xff not followed by a stuffed 0x00 or a restart marker.
        for (;;) {
            const void* next = std::memchr(bytes.data() + pos, 0xff, bytes.size() - pos);
            if (!next) return {};
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - bytes.data());
            if (pos + 1 >= bytes.size()) return {};
            const std::uint8_t after = bytes[pos + 1];
            if (after != 0 && (after < 0xd0 || after > 0xd7)) break;
            pos += 2;
        }
    }
    return {};
}

}  // namespace

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes, int maxSide,
                                std::string& error) {
    Handle tj(tjInitDecompress());
    if (!tj.h) {
        error = "cannot create JPEG decoder";
        return std::nullopt;
    }
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, bytes.data(), size, &width, &height, &subsampling, &colorspace) !=
        0) {
        error = tjGetErrorStr2(tj.h);
        return std::nullopt;
    }
    // A header cut short before its frame marker "succeeds" with no size at all.
    if (width <= 0 || height <= 0) {
        error = "truncated JPEG header: the file ends before the image size";
        return std::nullopt;
    }
    if (width > maxSide || height > maxSide) {
        error = format("image is %d x %d, over the %d x %d limit", width, height, maxSide, maxSide);
        return std::nullopt;
    }
    if (std::string excess = scanWork(bytes); !excess.empty()) {
        error = excess;
        return std::nullopt;
    }
    Image image(width, height);
    // TJPF_BGRA / TJPF_ARGB fill the alpha byte with 0xff: a JPEG is opaque, so already
    // premultiplied. The library's own limit of 500 scans stays on, should it count a file's
    // scans otherwise than the walk.
    if (tjDecompress2(tj.h, bytes.data(), size, reinterpret_cast<unsigned char*>(image.pixels()),
                      width, width * 4, height, kNativeFormat,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        error = tjGetErrorStr2(tj.h);
        return std::nullopt;
    }
    return image;
}

std::vector<std::uint8_t> encodeJpeg(const Image& image, int quality, std::string& error) {
    if (image.empty()) {
        error = "image is empty";
        return {};
    }
    Handle tj(tjInitCompress());
    if (!tj.h) {
        error = "cannot create JPEG encoder";
        return {};
    }
    const int q = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    const unsigned long capacity = tjBufSize(image.width(), image.height(), TJSAMP_420);
    if (capacity == static_cast<unsigned long>(-1)) {
        error = "image too large for JPEG";
        return {};
    }
    // Sized for the worst case but left uninitialised: only the pages the encoder writes are
    // touched (a frame's JPEG is a few percent of this bound; clearing it all cost as much as
    // the encode).
    const std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[capacity]);
    if (!scratch) {
        error = "out of memory";
        return {};
    }
    unsigned char* buffer = scratch.get();
    unsigned long written = capacity;
    // NOREALLOC: TurboJPEG writes into our buffer, sized for the worst case, and never frees it.
    if (tjCompress2(tj.h, reinterpret_cast<const unsigned char*>(image.pixels()), image.width(),
                    image.width() * 4, image.height(), kNativeFormatNoAlpha, &buffer, &written,
                    TJSAMP_420, q, TJFLAG_NOREALLOC) != 0) {
        error = tjGetErrorStr2(tj.h);
        return {};
    }
    return {buffer, buffer + written};
}

namespace {

// libjpeg reports errors by longjmp: each call below that may raise one sets its own jump point
// and holds only plain data, so the jump skips no C++ destructor.
struct JpegError {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

constexpr J_COLOR_SPACE kNativeSpaceNoAlpha =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// The file in memory, in a buffer that doubles as it fills (as jpeg_mem_dest's, whose buffer
// is known only once the file is finished): the bytes written so far can be read at any time.
struct Destination {
    jpeg_destination_mgr manager{};  // first: libjpeg's pointer to it is one to the whole
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;

    Destination() {
        manager.init_destination = [](j_compress_ptr info) {
            auto* self = reinterpret_cast<Destination*>(info->dest);
            if (!self->buffer) self->grow(info, 4096);
        };
        // Called with the buffer full, whatever its free count says.
        manager.empty_output_buffer = [](j_compress_ptr info) -> boolean {
            auto* self = reinterpret_cast<Destination*>(info->dest);
            self->manager.free_in_buffer = 0;
            self->grow(info, self->capacity * 2);
            return TRUE;
        };
        manager.term_destination = [](j_compress_ptr) {};
    }
    ~Destination() { std::free(buffer); }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    [[nodiscard]] std::size_t written() const {
        return buffer ? capacity - manager.free_in_buffer : 0;
    }
    void grow(j_compress_ptr info, std::size_t to) {
        const std::size_t used = written();
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, to));
        if (!bigger) {
            info->err->msg_code = JERR_OUT_OF_MEMORY;
            info->err->msg_parm.i[0] = 10;
            (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
        }
        buffer = bigger;
        capacity = to;
        manager.next_output_byte = buffer + used;
        manager.free_in_buffer = capacity - used;
    }
};

bool startCompress(jpeg_compress_struct& info, JpegError& error, Destination& out, int width,
                   int height, int quality) {
    if (setjmp(error.jump)) return false;
    jpeg_create_compress(&info);
    info.dest = &out.manager;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = kNativeSpaceNoAlpha;
    // As tjCompress2 sets up 4:2:0 without flags.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
    jpeg_set_colorspace(&info, JCS_YCbCr);
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    return true;
}

bool writeRows(jpeg_compress_struct& info, JpegError& error, JSAMPARRAY rows, JDIMENSION count) {
    if (setjmp(error.jump)) return false;
    JDIMENSION done = 0;
    while (done < count) {
        const JDIMENSION wrote = jpeg_write_scanlines(&info, rows + done, count - done);
        if (wrote == 0) return false;
        done += wrote;
    }
    return true;
}

bool finishCompress(jpeg_compress_struct& info, JpegError& error) {
    if (setjmp(error.jump)) return false;
    jpeg_finish_compress(&info);
    return true;
}

// A decoder fed the bytes of a file as an encoder writes them: each step decodes the rows the
// bytes so far hold and stops where they end (libjpeg's suspending input), to go on from there
// once more are written. Its settings are those tjDecompress2 uses for decodeJpeg (its default
// IDCT and fancy upsampling, a warning taken as an error): the same pixels.
class ReadBack {
public:
    ReadBack() {
        m_info.err = jpeg_std_error(&m_error.manager);
        m_error.manager.error_exit = onJpegError;
        m_error.manager.emit_message = onJpegMessage;
        m_ok = create();
        m_created = m_ok;
        jpeg_source_mgr& in = m_source.manager;
        in.init_source = [](j_decompress_ptr) {};
        // Nothing more until the encoder writes it: the decoder stops and resumes later.
        in.fill_input_buffer = [](j_decompress_ptr) -> boolean { return FALSE; };
        in.skip_input_data = skipInput;
        in.resync_to_restart = jpeg_resync_to_restart;
        in.term_source = [](j_decompress_ptr) {};
        m_info.src = &in;
    }
    ~ReadBack() {
        if (m_created) jpeg_destroy_decompress(&m_info);
    }
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    // Decodes what `bytes` (the whole file written so far, which only grows) adds; `whole` once
    // it is the finished file, which must then decode to its end. False once anything failed.
    bool feed(const std::uint8_t* bytes, std::size_t size, bool whole) {
        if (!m_ok) return false;
        m_ok = size >= m_used && step(bytes, size);
        if (m_ok && whole && !m_finished) m_ok = false;
        return m_ok;
    }
    // The decoded image, once a whole file was fed.
    [[nodiscard]] std::optional<Image> take() {
        if (!m_ok || !m_finished) return std::nullopt;
        m_ok = false;
        return std::move(m_image);
    }

private:
    static void onJpegMessage(j_common_ptr info, int level) {
        // decodeJpeg stops on a warning; trace messages (level 1 and up) are nothing.
        if (level < 0) (*info->err->error_exit)(info);
    }
    // libjpeg's source with the bytes of a marker to skip that were not written yet.
    struct Source {
        jpeg_source_mgr manager{};  // first: libjpeg's pointer to it is one to the whole
        std::size_t skip = 0;
    };
    static void skipInput(j_decompress_ptr info, long count) {
        auto* source = reinterpret_cast<Source*>(info->src);
        if (count <= 0) return;
        const auto n = static_cast<std::size_t>(count);
        jpeg_source_mgr& in = source->manager;
        if (n <= in.bytes_in_buffer) {
            in.next_input_byte += n;
            in.bytes_in_buffer -= n;
        } else {
            source->skip += n - in.bytes_in_buffer;
            in.next_input_byte += in.bytes_in_buffer;
            in.bytes_in_buffer = 0;
        }
    }
    bool create() {
        if (setjmp(m_error.jump)) return false;
        jpeg_create_decompress(&m_info);
        return true;
    }
    bool step(const std::uint8_t* bytes, std::size_t size) {
        std::size_t from = m_used;
        const std::size_t skipped = std::min(m_source.skip, size - from);
        from += skipped;
        m_source.skip -= skipped;
        jpeg_source_mgr& in = m_source.manager;
        in.next_input_byte = bytes + from;
        in.bytes_in_buffer = size - from;
        const bool ok = decode();
        m_used = static_cast<std::size_t>(in.next_input_byte - bytes);
        return ok;
    }
    bool decode() {
        if (setjmp(m_error.jump)) return false;
        if (m_stage == Stage::Header) {
            if (jpeg_read_header(&m_info, TRUE) == JPEG_SUSPENDED) return true;
            m_info.out_color_space =
                std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
            m_stage = Stage::Start;
        }
        if (m_stage == Stage::Start) {
            if (!jpeg_start_decompress(&m_info)) return true;
            if (m_info.output_components != 4) return false;
            m_image = Image(static_cast<int>(m_info.output_width),
                            static_cast<int>(m_info.output_height));
            m_stage = Stage::Rows;
        }
        if (m_stage == Stage::Rows) {
            while (m_info.output_scanline < m_info.output_height) {
                auto row = reinterpret_cast<JSAMPROW>(
                    m_image.pixels() + static_cast<std::size_t>(m_info.output_scanline) *
                                           static_cast<std::size_t>(m_image.width()));
                if (jpeg_read_scanlines(&m_info, &row, 1) == 0) return true;
            }
            m_stage = Stage::Finish;
        }
        if (m_stage == Stage::Finish) {
            if (!jpeg_finish_decompress(&m_info)) return true;
            m_stage = Stage::Done;
            m_finished = true;
        }
        return true;
    }

    enum class Stage { Header, Start, Rows, Finish, Done };
    jpeg_decompress_struct m_info{};
    Source m_source;
    JpegError m_error;
    Image m_image;
    std::size_t m_used = 0;  // bytes of the file the decoder is past
    Stage m_stage = Stage::Header;
    bool m_ok = false;
    bool m_created = false;
    bool m_finished = false;
};

class JpegSlices final : public SliceEncoder {
public:
    JpegSlices(int width, int height, int quality) : m_height(height) {
        m_info.err = jpeg_std_error(&m_error.manager);
        m_error.manager.error_exit = onJpegError;
        const int q = std::clamp(quality, 1, 100);
        m_ok = width > 0 && height > 0 && startCompress(m_info, m_error, m_out, width, height, q);
        m_created = true;
    }
    ~JpegSlices() override {
        if (m_created) jpeg_destroy_compress(&m_info);
    }
    JpegSlices(const JpegSlices&) = delete;
    JpegSlices& operator=(const JpegSlices&) = delete;

    [[nodiscard]] std::pair<int, int> rows(int slice) const override {
        const int s = std::clamp(slice, 0, kSaveSlices);
        return {s * m_height / kSaveSlices, (s + 1) * m_height / kSaveSlices};
    }
    bool add(const Image& image, int slice, std::string& error) override {
        if (!m_ok) {
            error = failure();
            return false;
        }
        const auto [y0, y1] = rows(slice);
        std::vector<JSAMPROW> rowPointers;
        for (int y = y0; y < y1; ++y) {
            // libjpeg reads through a non-const pointer but does not write the input.
            rowPointers.push_back(reinterpret_cast<JSAMPROW>(
                const_cast<std::uint32_t*>(image.pixels()) +
                static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width())));
        }
        if (!rowPointers.empty()) {
            m_ok = writeRows(m_info, m_error, rowPointers.data(),
                             static_cast<JDIMENSION>(rowPointers.size()));
        }
        if (!m_ok) {
            error = failure();
            return false;
        }
        // The bytes written so far: mem_dest's buffer up to where its next byte goes.
        m_readBack.feed(m_out.buffer, m_out.written(), false);
        return true;
    }
    std::vector<std::uint8_t> finish(std::string& error) override {
        if (m_ok) m_ok = finishCompress(m_info, m_error);
        if (!m_ok || !m_out.buffer) {
            error = failure();
            return {};
        }
        m_readBack.feed(m_out.buffer, m_out.written(), true);
        return {m_out.buffer, m_out.buffer + m_out.written()};
    }
    std::optional<Image> decoded() override { return m_readBack.take(); }

private:
    [[nodiscard]] std::string failure() const {
        return m_error.message[0] ? std::string(m_error.message) : std::string("cannot encode");
    }
    jpeg_compress_struct m_info{};
    JpegError m_error;
    Destination m_out;
    ReadBack m_readBack;
    int m_height;
    bool m_ok = false;
    bool m_created = false;
};

}  // namespace

std::unique_ptr<SliceEncoder> jpegSlices(int width, int height, int quality) {
    return std::make_unique<JpegSlices>(width, height, quality);
}

}  // namespace eng::codec
