// Writing the state dump with RapidJSON's writer, one function per section.
#include "apps/StateDump.hpp"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <cstdio>
#include <span>

#include "apps/Session.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/KeyValueStore.hpp"

namespace app {
namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Four decimals keep float noise (0.1f = 0.10000000149…) out of the dump; -0 prints as 0.
double tidy(double v) {
    // Rounds to the nearest 1/10000, halves away from zero. A tiny negative such as -0.00003
    // rounds to -0.0, which compares equal to 0.0, so the test on the next line swaps it for plain
    // zero.
    const double r = std::round(v * 1e4) / 1e4;
    return r == 0.0 ? 0.0 : r;
}

// Whole values go out as integers, others as doubles: 2.00004 is tidied to 2 and prints as 2,
// where the double writer would print 2.0, while 0.5 stays 0.5. The 1e15 bound keeps the cast well
// inside the range of int64.
void number(Writer& w, double v) {
    const double t = tidy(v);
    if (t == std::floor(t) && std::fabs(t) < 1e15) {
        w.Int64(static_cast<std::int64_t>(t));
    } else {
        w.Double(t);
    }
}

void key(Writer& w, const char* k) { w.Key(k); }

// The length of the UTF-8 sequence at s[i], 0 when it is not a valid one (stray continuation
// bytes, overlong forms, surrogates, past U+10FFFF, cut short).
std::size_t utf8Length(std::string_view s, std::size_t i) {
    // Read as unsigned, since plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    // Starts at 0xc2 because 0xc0 and 0xc1 could only lead overlong forms of ASCII.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        // After 0xe0 a second byte below 0xa0 would encode something under U+0800, which fits in
        // two bytes; after 0xed one above 0x9f would land in the surrogates, U+D800 to U+DFFF.
        if (c == 0xe0) low = 0xa0;
        if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        // The same narrowing for four bytes: 0xf0 needs at least 0x90 to reach U+10000, and 0xf4
        // at most 0x8f to stay within U+10FFFF.
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // Must come before the reads below, which index up to i + n - 1.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    }
    return n;
}

// Writes a value, or a member name when called where the object expects one, as writeVariables and
// writeKeys do. Valid sequences are copied whole; a bad byte is escaped alone and the scan resumes
// at the next one, so the bytes E2 82 41 become \xE2\x82A. The writer then escapes the backslash
// itself, so a parser gives back those four characters.
void string(Writer& w, const std::string& s) {
    std::string valid;
    valid.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = utf8Length(s, i)) {
            valid.append(s, i, n);
            i += n;
            continue;
        }
        valid += eng::format("\\x%02X", static_cast<unsigned char>(s[i]));
        ++i;
    }
    // The explicit length keeps text after an embedded NUL.
    w.String(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()));
}

void pair(Writer& w, const char* k, double a, double b) {
    key(w, k);
    // The format is state of the writer, not of this array: it has to be set back after EndArray,
    // or later arrays would come out on one line too.
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartArray();
    number(w, a);
    number(w, b);
    w.EndArray();
    w.SetFormatOptions(rapidjson::kFormatDefault);
}

// Writes the node and, by recursion, its whole subtree, parent before children. Sprites get two
// extra members, image and flipX; other nodes lack them rather than holding null.
void writeNode(Writer& w, eng::Node* node) {
    w.StartObject();
    key(w, "name");
    string(w, node->name());
    key(w, "class");
    string(w, node->className());
    auto* sprite = dynamic_cast<eng::Sprite*>(node);
    if (sprite) {
        key(w, "image");
        string(w, sprite->imageName());
    }
    key(w, "x");
    number(w, node->position().x);
    key(w, "y");
    number(w, node->position().y);
    pair(w, "anchor", node->anchorPoint().x, node->anchorPoint().y);
    pair(w, "size", node->contentSize().width, node->contentSize().height);
    key(w, "scaleX");
    number(w, node->scaleX());
    key(w, "scaleY");
    number(w, node->scaleY());
    key(w, "rotation");
    number(w, node->rotation());
    key(w, "opacity");
    w.Int(node->opacity());
    if (sprite) {
        key(w, "flipX");
        w.Bool(sprite->isFlippedX());
    }
    key(w, "visible");
    w.Bool(node->isVisible());
    key(w, "zorder");
    w.Int(node->localZOrder());
    key(w, "globalZ");
    number(w, node->globalZOrder());
    key(w, "tag");
    w.Int(node->tag());
    const eng::Rect box = node->worldBoundingBox();
    key(w, "box");
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartArray();
    // In the order x, y, width, height.
    for (double v : {box.origin.x, box.origin.y, box.size.width, box.size.height}) number(w, v);
    w.EndArray();
    w.SetFormatOptions(rapidjson::kFormatDefault);
    key(w, "children");
    w.StartArray();
    // Sorted before the walk, so the dump shows the children in sorted order even if one was added
    // or reordered since the last sort. This may reorder the live node's list.
    node->sortChildren();
    for (const auto& child : node->children()) writeNode(w, child.get());
    w.EndArray();
    w.EndObject();
}

}  // namespace

eng::Scene* currentScene() { return eng::Stage::instance().currentScene(); }

std::string screenName(eng::Scene* scene) {
    if (!scene) return {};
    // The front child names the screen, so the order has to be settled before it is read.
    scene->sortChildren();
    const auto& children = scene->children();
    return children.empty() ? std::string() : children.front()->className();
}

namespace {

// What the sections of a dump read.
struct DumpSource {
    // Both are references: stateDumpJson owns the copy of the records and keeps it alive while the
    // sections run.
    Session& session;
    const RunRecords& records;
};

void writeClock(Writer& w, const DumpSource&) {
    const eng::Stage& stage = eng::Stage::instance();
    key(w, "time");
    number(w, stage.time());
    key(w, "frame");
    w.Uint64(stage.frameCount());
    key(w, "scene");
    string(w, screenName(currentScene()));
    pair(w, "size", stage.visibleSize().width, stage.visibleSize().height);
    key(w, "ended");
    w.Bool(stage.hasEnded());
}

void writeVariables(Writer& w, const DumpSource& in) {
    key(w, "vars");
    w.StartObject();
    for (const VariableRecord& v : in.records.variables) {
        string(w, v.name);
        if (v.isString) {
            string(w, v.value);
        } else {
            // Integers are held as text. They bypass number(), so large values keep every digit
            // instead of passing through a double; text with no leading number gives 0.
            w.Int64(std::strtoll(v.value.c_str(), nullptr, 10));
        }
    }
    w.EndObject();
}

void writeKeys(Writer& w, const DumpSource& in) {
    key(w, "keys");
    w.StartObject();
    for (const auto& e : in.session.store().entries()) {
        string(w, e.key);
        // The stored type picks the JSON type, so a string "1" and an integer 1 stay distinct.
        // Each case must write exactly one value: a type without a case would leave its name
        // without a value, and the next name would take that place.
        switch (e.type) {
            case eng::KeyValueStore::Type::Bool:
                w.Bool(e.text == "true");
                break;
            case eng::KeyValueStore::Type::Int:
                w.Int64(std::strtoll(e.text.c_str(), nullptr, 10));
                break;
            case eng::KeyValueStore::Type::String:
                string(w, e.text);
                break;
        }
    }
    w.EndObject();
}

void writeNodes(Writer& w, const DumpSource&) {
    key(w, "nodes");
    w.StartArray();
    // With no scene the array stays empty; otherwise it holds one root, the scene itself.
    if (eng::Scene* scene = currentScene()) writeNode(w, scene);
    w.EndArray();
}

void writeHostCalls(Writer& w, const DumpSource& in) {
    key(w, "host");
    w.StartArray();
    for (const HostCallRecord& h : in.records.host) {
        w.StartObject();
        key(w, "t");
        number(w, h.t);
        key(w, "method");
        string(w, h.method);
        key(w, "args");
        w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
        w.StartArray();
        // Arguments are written as strings, even those that look like numbers.
        for (const std::string& a : h.args) string(w, a);
        w.EndArray();
        w.SetFormatOptions(rapidjson::kFormatDefault);
        w.EndObject();
    }
    w.EndArray();
}

void writeAudio(Writer& w, const DumpSource& in) {
    key(w, "audio");
    w.StartArray();
    for (const AudioCallRecord& a : in.records.audio) {
        w.StartObject();
        key(w, "t");
        number(w, a.t);
        key(w, "call");
        string(w, a.call);
        key(w, "file");
        string(w, a.file);
        key(w, "loop");
        w.Bool(a.loop);
        w.EndObject();
    }
    w.EndArray();
    // These two are members of the dump's top-level object, beside the audio array and not inside
    // it.
    key(w, "music");
    string(w, in.records.music);
    key(w, "effectsVolume");
    number(w, in.records.effectsVolume);
}

void writeMessageBoxes(Writer& w, const DumpSource& in) {
    key(w, "messageboxes");
    w.StartArray();
    for (const MessageBoxRecord& m : in.records.messageBoxes) {
        w.StartObject();
        key(w, "t");
        number(w, m.t);
        key(w, "title");
        string(w, m.title);
        key(w, "text");
        string(w, m.text);
        w.EndObject();
    }
    w.EndArray();
}

void writeLog(Writer& w, const DumpSource& in) {
    key(w, "log");
    w.StartArray();
    for (const LogRecord& l : in.records.log) {
        w.StartObject();
        key(w, "t");
        number(w, l.t);
        key(w, "tag");
        string(w, l.tag);
        key(w, "text");
        string(w, l.text);
        w.EndObject();
    }
    w.EndArray();
}

void writeFiles(Writer& w, const DumpSource& in) {
    key(w, "files");
    w.StartArray();
    for (const FileRecord& f : in.records.files) {
        w.StartObject();
        key(w, "name");
        string(w, f.name);
        key(w, "bytes");
        // Written as an exact integer, without the rounding of number().
        w.Uint64(f.bytes);
        w.EndObject();
    }
    w.EndArray();
}

// The dump's sections in the order they appear.
constexpr void (*kSections[])(Writer&, const DumpSource&) = {
    writeClock, writeVariables,    writeKeys, writeNodes, writeHostCalls,
    writeAudio, writeMessageBoxes, writeLog,  writeFiles,
};

}  // namespace

std::string stateDumpJson(Session& session) {
    // Copied once, so the sections that read records agree with each other. The clock, the node
    // tree and the store are read live while the dump is built.
    const RunRecords records = session.records();
    const DumpSource source{session, records};
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    // Each section adds its members to the object opened above and must close what it opens and
    // restore the default array format, since the next one continues on the same writer.
    for (const auto section : kSections) section(w, source);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool writeStateDump(Session& session, const std::string& path, std::string* error) {
    // The whole text is built before the file service is called, and json has to outlive that call
    // because the span only points into it.
    const std::string json = stateDumpJson(session);
    return eng::writeFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()), error,
        eng::Durability::Unsynced);
}

}  // namespace app
