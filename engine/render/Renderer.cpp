// Interim renderer until the compositor lands: draws nothing.
#include "engine/render/Renderer.hpp"

namespace eng {

Renderer::Renderer() = default;
Renderer::~Renderer() = default;
void Renderer::execute(const RenderQueue&, Image&) {}

}  // namespace eng
