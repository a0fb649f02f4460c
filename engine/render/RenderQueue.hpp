// What a visit of the scene graph records: a list of drawing commands in scene-graph order,
// each with the global z of its node. The renderer executes them grouped by ascending global
// z, keeping the recorded order within a group.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "engine/base/Math.hpp"

namespace eng {

class Texture;

// GL blend factor enums, as particle files and the game name them.
namespace gl {
inline constexpr std::uint32_t ZERO = 0;
inline constexpr std::uint32_t ONE = 1;
inline constexpr std::uint32_t SRC_COLOR = 0x0300;
inline constexpr std::uint32_t ONE_MINUS_SRC_COLOR = 0x0301;
inline constexpr std::uint32_t SRC_ALPHA = 0x0302;
inline constexpr std::uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr std::uint32_t DST_ALPHA = 0x0304;
inline constexpr std::uint32_t ONE_MINUS_DST_ALPHA = 0x0305;
inline constexpr std::uint32_t DST_COLOR = 0x0306;
inline constexpr std::uint32_t ONE_MINUS_DST_COLOR = 0x0307;
}  // namespace gl

struct BlendFunc {
    std::uint32_t src = gl::ONE;
    std::uint32_t dst = gl::ONE_MINUS_SRC_ALPHA;
    constexpr bool operator==(const BlendFunc&) const = default;
};
inline constexpr BlendFunc kBlendPremultiplied{gl::ONE, gl::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc kBlendStraightAlpha{gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc kBlendAdditive{gl::SRC_ALPHA, gl::ONE};

// A textured rectangle. The quad spans (0, 0)–(size) in its own y-up space; `transform` maps
// that space to the target. `source` is the texture's pixel rect drawn into it (image
// coordinates: origin top-left, y down). `color` multiplies the texels (straight RGBA; its
// alpha carries the node's displayed opacity).
struct QuadCommand {
    const Texture* texture = nullptr;
    Rect source;
    Size size;
    Affine transform;
    Color4B color;
    BlendFunc blend;
    bool flipX = false;
};

// A solid rectangle (straight RGBA colour), e.g. a fade through black.
struct SolidCommand {
    Size size;
    Affine transform;
    Color4B color;
    BlendFunc blend = kBlendStraightAlpha;
};

// Many textured quads sharing a texture and blend (a particle system): each with its own
// centre, size, rotation (degrees, clockwise) and colour, under a common transform.
struct BatchCommand {
    struct Item {
        Vec2 center;
        float size = 0.f;
        float rotation = 0.f;
        Color4B color;
    };
    const Texture* texture = nullptr;
    Affine transform;
    BlendFunc blend;
    std::vector<Item> items;
};

// Clipping to an axis-aligned rectangle in target coordinates; pushes nest (intersect).
struct PushClipCommand {
    Rect rect;
};
struct PopClipCommand {};

// Per-channel write enable for the commands that follow (render targets: alpha-only stamps).
struct ColorMaskCommand {
    bool r = true, g = true, b = true, a = true;
};

using RenderCommand = std::variant<QuadCommand, SolidCommand, BatchCommand, PushClipCommand,
                                   PopClipCommand, ColorMaskCommand>;

class RenderQueue {
public:
    struct Entry {
        float globalZ = 0.f;
        RenderCommand command;
    };

    void push(float globalZ, RenderCommand command) {
        m_entries.push_back({globalZ, std::move(command)});
    }
    void clear() { m_entries.clear(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>& entries() { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

}  // namespace eng
