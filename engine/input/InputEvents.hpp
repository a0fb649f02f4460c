// Input as the dispatcher delivers it: touches in view coordinates with their phase, and keys.
#pragma once

#include "engine/base/Math.hpp"

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The device's back key and Escape / Backspace on a desktop all arrive as Back.
enum class KeyCode { None, Back, Menu, Other };

class Touch {
public:
    Touch(int id, Vec2 view) : m_id(id), m_view(view), m_previous(view), m_start(view) {}
    [[nodiscard]] int id() const { return m_id; }
    // Where the touch is, in view coordinates (origin top-left, y down).
    [[nodiscard]] Vec2 locationInView() const { return m_view; }
    [[nodiscard]] Vec2 previousLocationInView() const { return m_previous; }
    [[nodiscard]] Vec2 startLocationInView() const { return m_start; }
    // The same point in scene coordinates (origin bottom-left, y up).
    [[nodiscard]] Vec2 location() const;
    [[nodiscard]] Vec2 startLocation() const;
    void moveTo(Vec2 view) {
        m_previous = m_view;
        m_view = view;
    }

private:
    int m_id;
    Vec2 m_view;
    Vec2 m_previous;
    Vec2 m_start;
};

}  // namespace eng
