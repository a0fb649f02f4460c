// Particle description parsing and texture lookup. Descriptions come from editors and old
// projects, so the parser is lenient about how a number is written (real, integer, string,
// boolean) but strict about the document itself: pugixml on its own would accept junk after
// the root element, which real files in the wild have.
#include "engine/particles/ParticleLoader.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unordered_map>

#include "engine/base/Log.hpp"
#include "engine/particles/EmbeddedImage.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/TextureCache.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "particles";
// A description is a few kilobytes plus an embedded texture; anything far bigger is not one.
constexpr std::uintmax_t kMaxDescriptionBytes = std::uintmax_t{16} * 1024 * 1024;
// More particles than any effect needs; keeps a broken file from allocating gigabytes.
constexpr int kMaxParticlesCap = 20000;
// Bounds on the rest of what a description may ask for, in the format's units: far beyond any
// effect the game has (its largest particle is 110 px, its fastest 370 px/s, its widest turn
// 540 degrees), near enough that a frame's cost stays bounded and that every value stays
// finite through a particle's arithmetic (a value read as a double beyond float's range
// could not even be converted).
constexpr double kMaxSize = 1024;        // pixels: a particle as tall as the design frame
constexpr double kMaxDegrees = 36000;    // a hundred turns; per second for rotatePerSecond
constexpr double kMaxSpeed = 100000;     // pixels per second; per second squared for accelerations
constexpr double kMaxDistance = 100000;  // pixels: positions, spreads, radii
constexpr double kMaxAny = std::numeric_limits<float>::max();  // times, colours
// The square pixels one system's particles may cover at their largest: four design frames
// (the game's busiest effect covers three quarters of one). Past it the particles are made
// smaller, so that drawing the system costs about as much as drawing four screens at most.
constexpr double kMaxSystemArea = 4.0 * 768 * 1024;
constexpr std::string_view kSoftDotKey = "\x01particles/soft-dot";

// The static inside the function is built on first use, so a resolver can be set even while other
// globals are still being initialised.
ParticleFileResolver& resolverSlot() {
    static ParticleFileResolver resolver;
    return resolver;
}

// The result points into the same memory as `s`, so that must outlive it. Text of nothing but
// whitespace gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A plist value as a number: <real>, <integer> or <string> text, or <true/>/<false/>.
std::optional<double> numberOf(const pugi::xml_node& value) {
    const std::string_view kind = value.name();
    if (kind == "true") return 1.0;
    if (kind == "false") return 0.0;
    if (kind != "real" && kind != "integer" && kind != "string") return std::nullopt;
    std::string_view text = trim(value.child_value());
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double out = 0.0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) {
        return std::nullopt;
    }
#else
    // A C++ library without floating-point from_chars (the browser build's libc++): strtod in
    // the "C" locale the program runs in, held to what from_chars takes (no blank, no hex).
    if (text.empty() || text.find_first_of(" \t\r\nxX") != std::string_view::npos)
        return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(out)) return std::nullopt;
#endif
    return out;
}

// True only for a whole number equal to one of the listed factors. The value stays a double until
// here, so the range is tested before any conversion to int.
bool knownBlendFactor(double v) {
    // Outside int's range the conversion below would be undefined; no GL factor is that large.
    if (!(v >= 0 && v <= 0xffff)) return false;
    switch (static_cast<int>(v)) {
        case static_cast<int>(gl::ZERO):
        case static_cast<int>(gl::ONE):
        case static_cast<int>(gl::SRC_COLOR):
        case static_cast<int>(gl::ONE_MINUS_SRC_COLOR):
        case static_cast<int>(gl::SRC_ALPHA):
        case static_cast<int>(gl::ONE_MINUS_SRC_ALPHA):
        case static_cast<int>(gl::DST_ALPHA):
        case static_cast<int>(gl::ONE_MINUS_DST_ALPHA):
        case static_cast<int>(gl::DST_COLOR):
        case static_cast<int>(gl::ONE_MINUS_DST_COLOR):
            // The cast cuts off the fraction: 770.5 lands on the SRC_ALPHA case as 770, and this
            // comparison then refuses it.
            return v == std::floor(v);
        default:
            return false;
    }
}

// Where each numeric key of the format lands in the description, and how far from zero it
// may be (kMaxAny unless the key is listed in kBounded).
using FloatSetter = void (*)(ParticleDescription&, float);
struct FloatKey {
    FloatSetter set;
    double bound;
};
const std::unordered_map<std::string_view, FloatKey>& floatKeys() {
    using D = ParticleDescription;
    static const std::unordered_map<std::string_view, FloatSetter> setters = {
        {"duration", [](D& d, float v) { d.duration = v; }},
        {"particleLifespan", [](D& d, float v) { d.lifespan = v; }},
        {"particleLifespanVariance", [](D& d, float v) { d.lifespanVariance = v; }},
        {"angle", [](D& d, float v) { d.angle = v; }},
        {"angleVariance", [](D& d, float v) { d.angleVariance = v; }},
        {"sourcePositionx", [](D& d, float v) { d.sourcePosition.x = v; }},
        {"sourcePositiony", [](D& d, float v) { d.sourcePosition.y = v; }},
        {"sourcePositionVariancex", [](D& d, float v) { d.sourcePositionVariance.x = v; }},
        {"sourcePositionVariancey", [](D& d, float v) { d.sourcePositionVariance.y = v; }},
        {"startColorRed", [](D& d, float v) { d.startColor.r = v; }},
        {"startColorGreen", [](D& d, float v) { d.startColor.g = v; }},
        {"startColorBlue", [](D& d, float v) { d.startColor.b = v; }},
        {"startColorAlpha", [](D& d, float v) { d.startColor.a = v; }},
        {"startColorVarianceRed", [](D& d, float v) { d.startColorVariance.r = v; }},
        {"startColorVarianceGreen", [](D& d, float v) { d.startColorVariance.g = v; }},
        {"startColorVarianceBlue", [](D& d, float v) { d.startColorVariance.b = v; }},
        {"startColorVarianceAlpha", [](D& d, float v) { d.startColorVariance.a = v; }},
        {"finishColorRed", [](D& d, float v) { d.finishColor.r = v; }},
        {"finishColorGreen", [](D& d, float v) { d.finishColor.g = v; }},
        {"finishColorBlue", [](D& d, float v) { d.finishColor.b = v; }},
        {"finishColorAlpha", [](D& d, float v) { d.finishColor.a = v; }},
        {"finishColorVarianceRed", [](D& d, float v) { d.finishColorVariance.r = v; }},
        {"finishColorVarianceGreen", [](D& d, float v) { d.finishColorVariance.g = v; }},
        {"finishColorVarianceBlue", [](D& d, float v) { d.finishColorVariance.b = v; }},
        {"finishColorVarianceAlpha", [](D& d, float v) { d.finishColorVariance.a = v; }},
        {"startParticleSize", [](D& d, float v) { d.startSize = v; }},
        {"startParticleSizeVariance", [](D& d, float v) { d.startSizeVariance = v; }},
        {"finishParticleSize", [](D& d, float v) { d.finishSize = v; }},
        {"finishParticleSizeVariance", [](D& d, float v) { d.finishSizeVariance = v; }},
        {"rotationStart", [](D& d, float v) { d.rotationStart = v; }},
        {"rotationStartVariance", [](D& d, float v) { d.rotationStartVariance = v; }},
        {"rotationEnd", [](D& d, float v) { d.rotationEnd = v; }},
        {"rotationEndVariance", [](D& d, float v) { d.rotationEndVariance = v; }},
        {"gravityx", [](D& d, float v) { d.gravity.x = v; }},
        {"gravityy", [](D& d, float v) { d.gravity.y = v; }},
        {"speed", [](D& d, float v) { d.speed = v; }},
        {"speedVariance", [](D& d, float v) { d.speedVariance = v; }},
        {"radialAcceleration", [](D& d, float v) { d.radialAccel = v; }},
        {"radialAccelVariance", [](D& d, float v) { d.radialAccelVariance = v; }},
        {"tangentialAcceleration", [](D& d, float v) { d.tangentialAccel = v; }},
        {"tangentialAccelVariance", [](D& d, float v) { d.tangentialAccelVariance = v; }},
        {"rotationIsDir", [](D& d, float v) { d.rotationIsDirection = v != 0.f; }},
        {"maxRadius", [](D& d, float v) { d.startRadius = v; }},
        {"maxRadiusVariance", [](D& d, float v) { d.startRadiusVariance = v; }},
        {"minRadius", [](D& d, float v) { d.endRadius = v; }},
        {"minRadiusVariance", [](D& d, float v) { d.endRadiusVariance = v; }},
        {"rotatePerSecond", [](D& d, float v) { d.rotatePerSecond = v; }},
        {"rotatePerSecondVariance", [](D& d, float v) { d.rotatePerSecondVariance = v; }},
    };
    static const std::pair<std::string_view, double> kBounded[] = {
        {"startParticleSize", kMaxSize},
        {"startParticleSizeVariance", kMaxSize},
        {"finishParticleSize", kMaxSize},
        {"finishParticleSizeVariance", kMaxSize},
        {"rotationStart", kMaxDegrees},
        {"rotationStartVariance", kMaxDegrees},
        {"rotationEnd", kMaxDegrees},
        {"rotationEndVariance", kMaxDegrees},
        {"angle", kMaxDegrees},
        {"angleVariance", kMaxDegrees},
        {"rotatePerSecond", kMaxDegrees},
        {"rotatePerSecondVariance", kMaxDegrees},
        {"speed", kMaxSpeed},
        {"speedVariance", kMaxSpeed},
        {"gravityx", kMaxSpeed},
        {"gravityy", kMaxSpeed},
        {"radialAcceleration", kMaxSpeed},
        {"radialAccelVariance", kMaxSpeed},
        {"tangentialAcceleration", kMaxSpeed},
        {"tangentialAccelVariance", kMaxSpeed},
        {"sourcePositionx", kMaxDistance},
        {"sourcePositiony", kMaxDistance},
        {"sourcePositionVariancex", kMaxDistance},
        {"sourcePositionVariancey", kMaxDistance},
        {"maxRadius", kMaxDistance},
        {"maxRadiusVariance", kMaxDistance},
        {"minRadius", kMaxDistance},
        {"minRadiusVariance", kMaxDistance},
    };
    static const std::unordered_map<std::string_view, FloatKey> keys = [] {
        std::unordered_map<std::string_view, FloatKey> out;
        for (const auto& [name, set] : setters) out[name] = {set, kMaxAny};
        for (const auto& [name, bound] : kBounded) out.at(name).bound = bound;
        return out;
    }();
    return keys;
}

// The largest a particle of `d` can be: the start or finish size with its whole variance.
double largestSize(const ParticleDescription& d) {
    const double start = std::abs(d.startSize) + std::abs(d.startSizeVariance);
    if (d.finishSize == ParticleDescription::kSameAsStart) return start;
    return std::max(start,
                    static_cast<double>(std::abs(d.finishSize) + std::abs(d.finishSizeVariance)));
}

// The top-level dictionary: <plist><dict>…</dict></plist>, or a bare <dict>.
pugi::xml_node topDictionary(const pugi::xml_document& doc) {
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) == "dict") return root;
    if (std::string_view(root.name()) != "plist") return {};
    // Comments and text ahead of the dictionary are passed over, but only the first element
    // counts: if that is something else, a dictionary after it is not found. The null node
    // returned then tests as false in the caller.
    pugi::xml_node dict =
        root.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    return std::string_view(dict.name()) == "dict" ? dict : pugi::xml_node{};
}

bool isFile(const std::filesystem::path& p) {
    // With an error code the query does not throw; a missing or unreachable path simply counts as
    // no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Does not look in the cache itself, so callers check the key first. A failed creation returns
// null and stores nothing, which lets a later call try again.
Texture* cachedOrCreate(std::string_view key, Image image) {
    TextureCache& cache = Stage::instance().textureCache();
    Texture* texture = Texture::create(std::move(image), "");
    if (texture) cache.put(key, texture);
    return texture;
}

}  // namespace

// The rate that keeps the system just full: 100 particles with a lifespan of 2 give 50 per unit of
// time. A lifespan of zero or less gives infinity instead of a division by zero.
float ParticleDescription::emissionRate() const {
    if (lifespan <= 0.f) return std::numeric_limits<float>::infinity();
    return static_cast<float>(maxParticles) / lifespan;
}

void setParticleFileResolver(ParticleFileResolver resolver) {
    resolverSlot() = std::move(resolver);
}

std::string resolveParticleFile(std::string_view name) {
    const auto& resolver = resolverSlot();
    // With no resolver set, the name itself serves as the path.
    return resolver ? resolver(name) : std::string(name);
}

std::optional<ParticleDescription> parseParticleDescription(std::string_view text,
                                                            const std::string& what) {
    pugi::xml_document doc;
    // Fragment mode keeps text outside the root element, so junk after it can be refused.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_auto);
    if (!parsed) {
        logf(kTag, "cannot read particle description %s: %s at byte %td", what.c_str(),
             parsed.description(), parsed.offset);
        return std::nullopt;
    }
    int elements = 0;
    bool strayText = false;
    for (const pugi::xml_node& n : doc.children()) {
        if (n.type() == pugi::node_element) ++elements;
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            strayText = strayText || !trim(n.value()).empty();
        }
    }
    if (elements != 1 || strayText) {
        logf(kTag, "cannot read particle description %s: not one root element", what.c_str());
        return std::nullopt;
    }
    const pugi::xml_node dict = topDictionary(doc);
    if (!dict) {
        logf(kTag, "cannot read particle description %s: no top-level dictionary", what.c_str());
        return std::nullopt;
    }

    ParticleDescription d;
    bool sawMaxParticles = false;
    double blendSrc = gl::ONE, blendDst = gl::ONE_MINUS_SRC_ALPHA;
    // Values taken as less than the description asks, said once the description is read.
    std::string bounded;
    const auto note = [&bounded](std::string_view key, double asked, double taken,
                                 const std::string& why = {}) {
        bounded += format("%s%.*s %g (asked %g%s)", bounded.empty() ? "" : ", ",
                          static_cast<int>(key.size()), key.data(), taken, asked, why.c_str());
    };
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        const std::string_view name = trim(key.child_value());
        pugi::xml_node value = key.next_sibling();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        if (!value || std::string_view(value.name()) == "key") continue;  // a key with no value

        if (name == "textureFileName") {
            d.textureFileName = std::string(trim(value.child_value()));
            continue;
        }
        if (name == "textureImageData") {
            d.textureImageData = value.child_value();
            continue;
        }
        const auto setter = floatKeys().find(name);
        const bool special = name == "maxParticles" || name == "emitterType" ||
                             name == "positionType" || name == "blendFuncSource" ||
                             name == "blendFuncDestination";
        if (setter == floatKeys().end() && !special) continue;  // keys we do not use
        const std::optional<double> number = numberOf(value);
        if (!number) {
            logf(kTag, "cannot read particle description %s: %.*s is not a number", what.c_str(),
                 static_cast<int>(name.size()), name.data());
            return std::nullopt;
        }
        const double v = *number;
        if (setter != floatKeys().end()) {
            const double bound = setter->second.bound;
            const double taken = std::clamp(v, -bound, bound);
            if (taken != v) note(name, v, taken);
            setter->second.set(d, static_cast<float>(taken));
        } else if (name == "maxParticles") {
            // Editors write fractional counts (1486.3); the system holds whole particles.
            d.maxParticles = static_cast<int>(
                std::clamp(std::floor(v), 0.0, static_cast<double>(kMaxParticlesCap)));
            if (v > kMaxParticlesCap) note(name, v, kMaxParticlesCap);
            sawMaxParticles = true;
        } else if (name == "emitterType") {
            d.mode = std::lround(v) == 1 ? EmitterMode::Radius : EmitterMode::Gravity;
        } else if (name == "positionType") {
            const long t = std::lround(v);
            d.positionType = t == 1   ? ParticlePositionType::Relative
                             : t == 2 ? ParticlePositionType::Grouped
                                      : ParticlePositionType::Free;
        } else if (name == "blendFuncSource") {
            blendSrc = v;
        } else if (name == "blendFuncDestination") {
            blendDst = v;
        }
    }
    if (!sawMaxParticles) {
        logf(kTag, "cannot read particle description %s: no maxParticles", what.c_str());
        return std::nullopt;
    }
    // Smaller particles where they would cover too much at their largest: past a few hundred
    // pixels a particle, the cost of drawing a system grows with the area it covers. Their
    // number, and so the rate and rhythm of the effect, stays.
    const double size = largestSize(d);
    if (const double area = d.maxParticles * size * size; area > kMaxSystemArea) {
        const double k = std::sqrt(kMaxSystemArea / area);
        const auto scaled = [k](float v) { return static_cast<float>(v * k); };
        d.startSize = scaled(d.startSize);
        d.startSizeVariance = scaled(d.startSizeVariance);
        if (d.finishSize != ParticleDescription::kSameAsStart) {
            d.finishSize = scaled(d.finishSize);
            d.finishSizeVariance = scaled(d.finishSizeVariance);
            // A negative finish size (none at the end) must not turn into the marker.
            if (d.finishSize == ParticleDescription::kSameAsStart) {
                d.finishSize = std::nextafter(ParticleDescription::kSameAsStart, 0.f);
            }
        }
        note("particle sizes", size, size * k,
             format(" px at their largest, for %d particles", d.maxParticles));
    }
    // Said only once the description is read: a refused one gets one line, its refusal.
    if (!bounded.empty()) {
        logf(kTag, "%s asks beyond what a particle system may have; taken as %s", what.c_str(),
             bounded.c_str());
    }
    if (knownBlendFactor(blendSrc) && knownBlendFactor(blendDst)) {
        d.blend = {static_cast<std::uint32_t>(blendSrc), static_cast<std::uint32_t>(blendDst)};
    } else {
        logf(kTag, "%s has an unknown blend function %g/%g; using premultiplied over", what.c_str(),
             blendSrc, blendDst);
    }
    return d;
}

std::optional<ParticleDescription> loadParticleDescription(const std::string& path) {
    // An empty path is treated as a name that was not found, so it gets its own message and no
    // read is attempted.
    if (path.empty()) {
        logLine(kTag, "cannot read a particle description: it is not in the asset folders");
        return std::nullopt;
    }
    // A folder, FIFO or device under the name is said to be one, and never read.
    std::string error;
    const auto bytes = readRegularFile(path, kMaxDescriptionBytes, error);
    if (!bytes) {
        logf(kTag, "cannot read particle description %s: %s", path.c_str(), error.c_str());
        return std::nullopt;
    }
    // The bytes are viewed as text without a copy, and they live until the parser returns. The
    // path serves as the name in its log lines.
    return parseParticleDescription(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path);
}

// Tries the sources in a fixed order: the embedded image from the cache, the embedded image
// decoded now, the named file beside the description, the bare name, and last the soft dot. A
// source that fails falls through to the next.
Texture* particleTexture(const ParticleDescription& description, const std::string& path) {
    TextureCache& cache = Stage::instance().textureCache();
    // The suffix keeps the embedded image apart from a texture cached under the path itself. The
    // key depends on the path alone, so two descriptions passed with the same path share one
    // embedded texture.
    const std::string embeddedKey = path + "#textureImageData";
    if (cache.contains(embeddedKey)) return cache.get(embeddedKey);

    // Data of nothing but whitespace counts as none, which avoids a pointless decode and its log
    // line.
    const bool hasEmbedded = !trim(description.textureImageData).empty();
    if (hasEmbedded) {
        if (auto image = decodeEmbeddedImage(description.textureImageData, path)) {
            return cachedOrCreate(embeddedKey, std::move(*image));
        }
    }
    if (!description.textureFileName.empty()) {
        // Only the file's own name: a description must not reach outside the asset folders.
        const std::filesystem::path name =
            std::filesystem::path(description.textureFileName).filename();
        // For fx/fire.plist naming ../../img/dot.png, this looks for fx/dot.png.
        const std::filesystem::path beside = std::filesystem::path(path).parent_path() / name;
        if (isFile(beside)) {
            if (Texture* t = cache.get(beside.string())) {
                // Getting this far with embedded data means it did not decode, so the log names
                // the replacement.
                if (hasEmbedded) logf(kTag, "%s: using %s instead", path.c_str(), beside.c_str());
                return t;
            }
        }
        // Second try, with the name alone and no folder in front.
        if (Texture* t = cache.get(name.string())) {
            if (hasEmbedded) logf(kTag, "%s: using %s instead", path.c_str(), name.c_str());
            return t;
        }
    }
    // The fallback is not stored under the embedded key, so the next call for this path goes
    // through the whole search again and logs again.
    logf(kTag, "%s: no usable texture; drawing soft dots", path.c_str());
    return softDotTexture();
}

// One dot of the default size 32 is made on first use and shared by the effects that need it.
Texture* softDotTexture() {
    TextureCache& cache = Stage::instance().textureCache();
    if (cache.contains(kSoftDotKey)) return cache.get(kSoftDotKey);
    return cachedOrCreate(kSoftDotKey, makeSoftDot());
}

}  // namespace eng
