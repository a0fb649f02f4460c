/*
 * Converts a touch's stored view points to scene coordinates through the Stage at each call.
 */
#include "engine/input/InputEvents.hpp"

#include "engine/scene/Stage.hpp"

namespace eng {

Vec2 Touch::location() const { return Stage::instance().viewToScene(m_view); }

Vec2 Touch::startLocation() const { return Stage::instance().viewToScene(m_start); }

}  // namespace eng
