// Frame animation: a sprite shows each image of a list for that image's delay, once, and is
// left showing the last one (the tweezers' two-frame pinch). Images are swapped with
// Sprite::setImage, so each frame takes its own image's size and the sprite keeps its
// position, anchor, scale and rotation. Depends on Action, Sprite and the texture cache.
#pragma once

#include <string>
#include <vector>

#include "engine/actions/Action.hpp"

namespace eng {

class Sprite;

struct AnimationFrame {
    std::string image;   // file name, found through the texture cache
    double delay = 0.0;  // seconds this image stays up
};

class Animate final : public IntervalAction {
public:
    // Each image in turn for `delayPerFrame` seconds. nullptr when `images` is empty.
    [[nodiscard]] static Animate* create(const std::vector<std::string>& images,
                                         double delayPerFrame);
    // Frames with delays of their own. nullptr when `frames` is empty.
    [[nodiscard]] static Animate* create(std::vector<AnimationFrame> frames);
    bool init(std::vector<AnimationFrame> frames);

    // The target must be a sprite; any other node logs one line and is left alone. An image
    // that cannot be loaded logs (through the cache) and the previous one stays up.
    void start(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const std::vector<AnimationFrame>& frames() const { return m_frames; }

private:
    [[nodiscard]] std::size_t frameAt(double elapsed) const;

    std::vector<AnimationFrame> m_frames;
    std::vector<double> m_ends;  // when each frame's time is up, from the start
    Sprite* m_sprite = nullptr;
    std::size_t m_shown = 0;
    bool m_showing = false;
};

}  // namespace eng
