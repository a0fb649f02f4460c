#include "engine/render/TextureCache.hpp"

#include <sys/stat.h>

#if defined(__GLIBC__)
#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "engine/base/Log.hpp"
#include "engine/render/DecodeQueue.hpp"
#include "engine/render/ImageCodecs.hpp"

namespace eng {
namespace {

#if defined(__GLIBC__)
// Hands freed memory back to the system off the calling thread: walking every arena's free
// pages takes a few milliseconds after a screen's art goes, time the next frame need not wait.
// Requests made while one runs are served by one more pass.
class Trimmer {
public:
    ~Trimmer() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }
    void request() {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
        m_asked = true;
        m_wake.notify_one();
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_asked; });
            if (m_stop) return;
            m_asked = false;
            lock.unlock();
            malloc_trim(0);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_asked = false, m_stop = false;
};

void trimFreedMemory() {
    // With one thread asked for, everything stays on the calling thread.
    if (!DecodeQueue::enabled()) {
        malloc_trim(0);
        return;
    }
    static Trimmer trimmer;
    trimmer.request();
}
#endif

TextureCache::Failure failureAt(std::string path) {
    TextureCache::Failure f;
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        f.size = static_cast<std::int64_t>(st.st_size);
        f.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    }
    f.path = std::move(path);
    return f;
}

// Image logs the one line that says why a file cannot be used. PNG art is read and checked
// here, so that a broken file is refused at once, and decoded ahead by the decode queue, or
// when first wanted when decoding on demand (`decoding` is its job); everything else is
// decoded here. On one thread a PNG is decoded here too, and only one that fails goes on to
// the check, to be refused or handed out as it would be ahead: its job, left unqueued, fails
// again when its pixels or its verdict are first wanted.
Texture* load(const std::string& path, const std::string& key,
              std::shared_ptr<DecodeJob>& decoding) {
    auto bytes = Image::readFile(path);
    if (!bytes) return nullptr;
    if (!codec::looksLikePng(*bytes)) {
        auto image = Image::decode(*bytes, path);
        return image ? Texture::create(std::move(*image), key) : nullptr;
    }
    std::string error;
    // (Decoding on demand, the queue takes nothing: the job waits for its first use.)
    const bool ahead = DecodeQueue::enabled() || DecodeQueue::decodesOnDemand();
    if (!ahead) {
        if (auto image = codec::decodePng(*bytes, Image::kDefaultMaxSide, error)) {
            return Texture::create(std::move(*image), key);
        }
    }
    const auto header = codec::checkPng(*bytes, Image::kDefaultMaxSide, error);
    if (!header) {
        Image::logDecodeFailure(path, error);
        return nullptr;
    }
    auto job = std::make_shared<DecodeJob>(std::move(*bytes), path, header->width, header->height);
    if (ahead) DecodeQueue::instance().push(job);
    decoding = job;
    return Texture::createDecoding(std::move(job), key);
}

}  // namespace

Texture* TextureCache::get(std::string_view name) {
    const std::string key(name);
    if (auto it = m_textures.find(key); it != m_textures.end()) return it->second.get();
    std::string path = m_resolver ? m_resolver(name) : key;
    // A screen may ask for one image many times: a broken one is said once, and tried again
    // only when what stands under its name has changed (a file written since, a new search
    // path).
    Failure now = failureAt(std::move(path));
    if (const auto it = m_failures.find(key); it != m_failures.end() && it->second == now) {
        return nullptr;
    }
    // The same broken file asked for under another name (its full path, say) was said too.
    if (!now.path.empty()) {
        for (const auto& [other, failure] : m_failures) {
            if (failure == now) {
                m_failures[key] = now;
                return nullptr;
            }
        }
    }
    if (now.path.empty()) {
        logf("textures", "image \"%s\" is not in the asset folders or the writable directory",
             key.c_str());
        m_failures[key] = std::move(now);
        return nullptr;
    }
    std::shared_ptr<DecodeJob> decoding;
    Texture* texture = load(now.path, key, decoding);
    if (!texture) {
        m_failures[key] = std::move(now);
        return nullptr;
    }
    m_failures.erase(key);
    m_textures.emplace(key, texture);
    // Decoding on demand (random play, which draws little of what it loads), a verdict taken
    // here would decode everything after all: a PNG that fails says so when first used.
    if (decoding && !DecodeQueue::decodesOnDemand()) {
        m_pending.push_back(
            {RefPtr<Texture>(texture), std::move(decoding), m_settles + kFramesToDecode});
    }
    return texture;
}

void TextureCache::settle() {
    ++m_settles;
    if (m_written && m_written->keptAt < m_settles) m_written.reset();
    std::size_t due = 0;
    while (due < m_pending.size() && m_pending[due].due <= m_settles) ++due;
    say(due);
}

void TextureCache::say(std::size_t count) {
    if (count == 0) return;
    const auto end = m_pending.begin() + static_cast<std::ptrdiff_t>(count);
    std::vector<Pending> now(std::make_move_iterator(m_pending.begin()),
                             std::make_move_iterator(end));
    m_pending.erase(m_pending.begin(), end);
    // This thread decodes what no decoder has started yet, from the last asked for (the
    // decoders take the first), then takes each verdict in the order asked for: who decoded
    // what does not change the order of the lines.
    for (auto it = now.rbegin(); it != now.rend(); ++it) it->job->runIfQueued();
    for (Pending& p : now) {
        const std::string error = p.job->error();
        if (!error.empty()) Image::logDecodeFailure(p.job->file(), error);
    }
}

void TextureCache::put(std::string_view name, Texture* texture) {
    m_failures.erase(std::string(name));
    m_textures[std::string(name)] = texture;
}

bool TextureCache::contains(std::string_view name) const {
    return m_textures.contains(std::string(name));
}

void TextureCache::remove(std::string_view name) { m_textures.erase(std::string(name)); }

void TextureCache::purgeUnused() {
    // A texture dropped before its decode started would never say that it failed.
    say(m_pending.size());
    [[maybe_unused]] bool dropped = false;  // read by the glibc hand-back below
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // One reference is the cache's own; an autoreleased texture not yet drained counts as
        // held until the frame ends.
        if (it->second->referenceCount() == 1) {
            it = m_textures.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    // The blocks of the images dropped here stay kept (up to pixelmemory's bound): the next
    // screen's art, canvases and copies are made in them rather than in fresh pages.
#if defined(__GLIBC__)
    // A screen's images are freed together, megabytes each, and glibc keeps what it takes
    // from the system for later: the next screen would then be decoded on top of the last
    // one's pages. Handing them back keeps the process at one screen's worth plus the next
    // (at 1536 x 2048, some 20 MiB less at the peak of the full makeover).
    if (dropped) trimFreedMemory();
#endif
}

void TextureCache::keepWritten(std::string path, std::vector<std::uint8_t> bytes, Image image) {
    m_written.reset();  // the older one's memory goes first
    RefPtr<Texture> texture(Texture::create(std::move(image)));
    m_written = Written{std::move(path), std::move(bytes), std::move(texture), m_settles};
}

Texture* TextureCache::takeWritten(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::optional<Written> written = std::move(m_written);
    m_written.reset();
    if (!written || written->path != path || written->bytes.size() != bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), written->bytes.begin())) {
        return nullptr;
    }
    // The caller's until the frame ends, as a texture just made.
    Texture* texture = written->texture.get();
    texture->retain();
    texture->autorelease();
    return texture;
}

void TextureCache::clear() {
    m_written.reset();
    m_pending.clear();
    m_textures.clear();
    m_failures.clear();
}

std::size_t TextureCache::bytes() const {
    std::size_t total = 0;
    for (const auto& [name, texture] : m_textures) {
        total += texture->byteSize() + texture->resampledBytes();
    }
    if (m_written) total += m_written->texture->byteSize() + m_written->bytes.size();
    return total;
}

}  // namespace eng
