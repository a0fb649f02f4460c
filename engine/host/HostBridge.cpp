// HostBridge: the signature parser shared by every implementation, and the three call shapes
// the game's own host calls use, on top of the generic call.
#include "engine/host/HostBridge.hpp"

#include <array>

namespace eng {
namespace {

// The kind a signature's letter (or String) at `at` names; advances `at` past it.
std::optional<HostBridge::Kind> kindAt(std::string_view s, std::size_t& at, bool result) {
    constexpr std::string_view kString = "Ljava/lang/String;";
    // Reached when the signature stops early, as "()" does where its result should stand.
    if (at >= s.size()) return std::nullopt;
    switch (s[at]) {
        case 'V':
            if (!result) return std::nullopt;
            ++at;
            return HostBridge::Kind::Void;
        case 'Z':
            ++at;
            return HostBridge::Kind::Bool;
        case 'I':
            ++at;
            return HostBridge::Kind::Int;
        case 'F':
            // A float is accepted as an argument only, since HostValue has no alternative to carry
            // one back.
            if (result) return std::nullopt;
            ++at;
            return HostBridge::Kind::Float;
        case 'L':
            // The whole class name up to its ';' must match, so "Ljava/lang/Object;" is refused;
            // substr cuts at the end of a shorter text, which then compares unequal.
            if (result || s.substr(at, kString.size()) != kString) return std::nullopt;
            at += kString.size();
            return HostBridge::Kind::String;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<HostBridge::Shape> HostBridge::shapeOf(std::string_view signature) {
    if (signature.empty() || signature.front() != '(') return std::nullopt;
    Shape shape;
    std::size_t at = 1;
    while (at < signature.size() && signature[at] != ')') {
        const std::optional<Kind> kind = kindAt(signature, at, false);
        if (!kind) return std::nullopt;
        shape.args.push_back(*kind);
    }
    // The loop also ends when the text runs out, as in "(I": without a ')' there is no result to
    // read.
    if (at >= signature.size()) return std::nullopt;
    ++at;
    const std::optional<Kind> result = kindAt(signature, at, true);
    // Text left over after the result, as in "()VV", makes the signature malformed.
    if (!result || at != signature.size()) return std::nullopt;
    shape.result = *result;
    return shape;
}

bool HostBridge::fits(const Shape& shape, std::span<const HostArg> args) {
    if (shape.args.size() != args.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The variant's alternatives are in the order of Kind's Bool, Int, Float, String.
        static constexpr std::array kKinds = {Kind::Bool, Kind::Int, Kind::Float, Kind::String};
        // Kinds are compared without conversion: an int32_t (index 1) does not pass for a float
        // (index 2). A new alternative in HostArg needs its Kind at the same place in kKinds, or
        // index() would read the wrong entry or run past the end.
        if (kKinds[args[i].index()] != shape.args[i]) return false;
    }
    return true;
}

// A wrong shape goes to refuseShape and never to callStatic. A method that answered nothing still
// counts as called, because the optional then holds a monostate, so true means the look-up
// succeeded and no more.
bool HostBridge::callStaticVoid(std::string_view className, std::string_view method,
                                std::string_view signature) {
    const std::optional<Shape> shape = shapeOf(signature);
    if (!shape || !shape->args.empty() || shape->result != Kind::Void) {
        refuseShape(className, method, signature);
        return false;
    }
    return callStatic(className, method, signature, {}).has_value();
}

bool HostBridge::callStaticVoidString(std::string_view className, std::string_view method,
                                      std::string_view signature, std::string_view arg) {
    const std::optional<Shape> shape = shapeOf(signature);
    // Only the result is checked here. Whether the signature takes exactly one String is left to
    // callStatic, which by its contract answers nullopt for arguments that do not fit.
    if (!shape || shape->result != Kind::Void) {
        refuseShape(className, method, signature);
        return false;
    }
    const HostArg args[] = {arg};
    return callStatic(className, method, signature, args).has_value();
}

std::optional<bool> HostBridge::callStaticBool(std::string_view className, std::string_view method,
                                               std::string_view signature) {
    const std::optional<Shape> shape = shapeOf(signature);
    if (!shape || !shape->args.empty() || shape->result != Kind::Bool) {
        refuseShape(className, method, signature);
        return std::nullopt;
    }
    const std::optional<HostValue> answer = callStatic(className, method, signature, {});
    // The optional may hold a monostate when the method threw; std::get<bool> on that would throw
    // in turn, so the alternative is tested first.
    if (!answer || !std::holds_alternative<bool>(*answer)) return std::nullopt;
    return std::get<bool>(*answer);
}

}  // namespace eng
