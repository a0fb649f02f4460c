// The loading overlay both the title screen and the loading screen show: a layer with the
// full-screen loading picture and a bar frame whose inside image fills from the left.
#pragma once

namespace eng {
class Layer;
class Node;
class ProgressBar;
class Sprite;
}  // namespace eng

namespace game {

struct LoadingBar {
    eng::Layer* layer = nullptr;        // named "loadingLayer"
    eng::Sprite* background = nullptr;  // "loading_bg.png", named "loadingBackground"
    eng::Sprite* frame = nullptr;       // "loading_bar_back.png"
    eng::ProgressBar* bar = nullptr;    // "loadnig_line_inside.png", named "progressBar"
};

// Builds the overlay at the design frame's places (scaled by scaleX, scaleY) and adds its layer
// to `parent` at `z`. The bar starts empty.
LoadingBar buildLoadingBar(eng::Node* parent, int z, float scaleX, float scaleY);

}  // namespace game
