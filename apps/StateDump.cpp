// Writing the state dump with RapidJSON's writer.
#include "apps/StateDump.hpp"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "apps/Session.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/KeyValueStore.hpp"

namespace app {
namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Four decimals keep float noise (0.1f = 0.10000000149…) out of the dump; -0 prints as 0.
double tidy(double v) {
    const double r = std::round(v * 1e4) / 1e4;
    return r == 0.0 ? 0.0 : r;
}

void number(Writer& w, double v) {
    const double t = tidy(v);
    if (t == std::floor(t) && std::fabs(t) < 1e15) {
        w.Int64(static_cast<std::int64_t>(t));
    } else {
        w.Double(t);
    }
}

void key(Writer& w, const char* k) { w.Key(k); }

void string(Writer& w, const std::string& s) {
    w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

void pair(Writer& w, const char* k, double a, double b) {
    key(w, k);
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartArray();
    number(w, a);
    number(w, b);
    w.EndArray();
    w.SetFormatOptions(rapidjson::kFormatDefault);
}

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
    for (double v : {box.origin.x, box.origin.y, box.size.width, box.size.height}) number(w, v);
    w.EndArray();
    w.SetFormatOptions(rapidjson::kFormatDefault);
    key(w, "children");
    w.StartArray();
    node->sortChildren();
    for (const auto& child : node->children()) writeNode(w, child.get());
    w.EndArray();
    w.EndObject();
}

}  // namespace

eng::Scene* currentScene() { return eng::Stage::instance().currentScene(); }

std::string screenName(eng::Scene* scene) {
    if (!scene) return {};
    scene->sortChildren();
    const auto& children = scene->children();
    return children.empty() ? std::string() : children.front()->className();
}

std::string stateDumpJson(Session& session) {
    eng::Stage& stage = eng::Stage::instance();
    const RunRecords rec = session.records();
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    key(w, "time");
    number(w, stage.time());
    key(w, "frame");
    w.Uint64(stage.frameCount());
    key(w, "scene");
    string(w, screenName(currentScene()));
    pair(w, "size", stage.visibleSize().width, stage.visibleSize().height);
    key(w, "ended");
    w.Bool(stage.hasEnded());

    key(w, "vars");
    w.StartObject();
    for (const VariableRecord& v : rec.variables) {
        string(w, v.name);
        if (v.isString) {
            string(w, v.value);
        } else {
            w.Int64(std::strtoll(v.value.c_str(), nullptr, 10));
        }
    }
    w.EndObject();

    key(w, "keys");
    w.StartObject();
    for (const auto& e : session.store().entries()) {
        string(w, e.key);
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

    key(w, "nodes");
    w.StartArray();
    if (eng::Scene* scene = currentScene()) writeNode(w, scene);
    w.EndArray();

    key(w, "host");
    w.StartArray();
    for (const HostCallRecord& h : rec.host) {
        w.StartObject();
        key(w, "t");
        number(w, h.t);
        key(w, "method");
        string(w, h.method);
        key(w, "args");
        w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
        w.StartArray();
        for (const std::string& a : h.args) string(w, a);
        w.EndArray();
        w.SetFormatOptions(rapidjson::kFormatDefault);
        w.EndObject();
    }
    w.EndArray();

    key(w, "audio");
    w.StartArray();
    for (const AudioCallRecord& a : rec.audio) {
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
    key(w, "music");
    string(w, rec.music);
    key(w, "effectsVolume");
    number(w, rec.effectsVolume);

    key(w, "messageboxes");
    w.StartArray();
    for (const MessageBoxRecord& m : rec.messageBoxes) {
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

    key(w, "log");
    w.StartArray();
    for (const LogRecord& l : rec.log) {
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

    key(w, "files");
    w.StartArray();
    for (const FileRecord& f : rec.files) {
        w.StartObject();
        key(w, "name");
        string(w, f.name);
        key(w, "bytes");
        w.Uint64(f.bytes);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool writeStateDump(Session& session, const std::string& path) {
    namespace fs = std::filesystem;
    const std::string json = stateDumpJson(session);
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const fs::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(json.data(), static_cast<std::streamsize>(json.size()));
        out.flush();
        if (!out) {
            eng::logf("dump", "cannot write the state dump %s", path.c_str());
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        eng::logf("dump", "cannot write the state dump %s: %s", path.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace app
