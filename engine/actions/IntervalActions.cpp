// Interpolated actions. std::lerp is exact at t = 0 and t = 1, which is what lets every
// action end precisely on its target however the frame times added up.
#include "engine/actions/IntervalActions.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.hpp"

namespace eng {

// --- MoveTo / MoveBy ------------------------------------------------------------------------

MoveTo* MoveTo::create(double duration, Vec2 position) {
    return createAutoreleased<MoveTo>(duration, position);
}

// Only the destination is known here. The start point is read in start, so a move created early
// still sets off from wherever the node is when its turn comes.
bool MoveTo::init(double duration, Vec2 position) {
    setDuration(duration);
    m_to = position;
    return true;
}

void MoveTo::start(Node* target) {
    IntervalAction::start(target);
    // Without a target the old start point stays, which does no harm as update then returns early.
    if (target) m_from = target->position();
}

void MoveTo::update(float t) {
    if (!m_target) return;
    // Computed afresh from the two end points rather than added to the current position, so
    // rounding does not build up, but any other change to the position since the last update is
    // overwritten.
    m_target->setPosition(std::lerp(m_from.x, m_to.x, t), std::lerp(m_from.y, m_to.y, t));
}

MoveBy* MoveBy::create(double duration, Vec2 delta) {
    return createAutoreleased<MoveBy>(duration, delta);
}

bool MoveBy::init(double duration, Vec2 delta) {
    setDuration(duration);
    m_delta = delta;
    return true;
}

void MoveBy::start(Node* target) {
    MoveTo::start(target);
    // Worked out at each start, so a repeated move goes on from where it ended: from x = 100 with
    // a delta of 50 the first round ends at 150 and the second at 200.
    m_to = m_from + m_delta;
}

// --- JumpTo / JumpBy ------------------------------------------------------------------------

JumpTo* JumpTo::create(double duration, Vec2 position, float height, int jumps) {
    return createAutoreleased<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::init(double duration, Vec2 position, float height, int jumps) {
    setDuration(duration);
    m_to = position;
    m_height = height;
    // A negative count becomes 0, which keeps the phase at 0 and leaves a plain straight move.
    m_jumps = std::max(0, jumps);
    return true;
}

void JumpTo::start(Node* target) {
    IntervalAction::start(target);
    if (target) m_from = target->position();
}

void JumpTo::update(float t) {
    if (!m_target) return;
    // The arc is computed in double so that f is exact at the hop boundaries (t · jumps whole).
    const double phase = static_cast<double>(t) * m_jumps;
    // The fraction of the current hop that is done. With 2 jumps, t = 0.25 gives phase 0.5 and f =
    // 0.5, the top of the first hop; t = 0.5 gives phase 1 and f = 0, back on the line.
    const double f = phase - std::floor(phase);
    // The factor 4 makes f * (1 - f) peak at 1 when f is 0.5, so m_height is the greatest offset
    // from the straight path. At t = 1 the phase is whole, the arc is 0 and the node lands exactly
    // on m_to.
    const double arc = static_cast<double>(m_height) * 4.0 * f * (1.0 - f);
    const float x = std::lerp(m_from.x, m_to.x, t);
    const float y = std::lerp(m_from.y, m_to.y, t) + static_cast<float>(arc);
    m_target->setPosition(x, y);
}

JumpBy* JumpBy::create(double duration, Vec2 delta, float height, int jumps) {
    return createAutoreleased<JumpBy>(duration, delta, height, jumps);
}

bool JumpBy::init(double duration, Vec2 delta, float height, int jumps) {
    // The empty position is only a placeholder: start replaces m_to before any update uses it.
    if (!JumpTo::init(duration, {}, height, jumps)) return false;
    m_delta = delta;
    return true;
}

void JumpBy::start(Node* target) {
    JumpTo::start(target);
    m_to = m_from + m_delta;
}

// --- ScaleTo --------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(double duration, float s) {
    return createAutoreleased<ScaleTo>(duration, s, s);
}

ScaleTo* ScaleTo::create(double duration, float sx, float sy) {
    return createAutoreleased<ScaleTo>(duration, sx, sy);
}

bool ScaleTo::init(double duration, float sx, float sy) {
    setDuration(duration);
    m_toX = sx;
    m_toY = sy;
    return true;
}

void ScaleTo::start(Node* target) {
    IntervalAction::start(target);
    if (!target) return;
    m_fromX = target->scaleX();
    m_fromY = target->scaleY();
}

void ScaleTo::update(float t) {
    if (!m_target) return;
    m_target->setScale(std::lerp(m_fromX, m_toX, t), std::lerp(m_fromY, m_toY, t));
}

// --- RotateTo / RotateBy --------------------------------------------------------------------

RotateTo* RotateTo::create(double duration, float degrees) {
    return createAutoreleased<RotateTo>(duration, degrees);
}

bool RotateTo::init(double duration, float degrees) {
    setDuration(duration);
    // An absolute angle; the turn that leads to it depends on the node's rotation and is found in
    // start.
    m_angle = degrees;
    return true;
}

void RotateTo::start(Node* target) {
    IntervalAction::start(target);
    if (!target) return;
    m_from = target->rotation();
    // Into (−180, 180]: fmod keeps the sign of the dividend, so one correction each way.
    double delta = std::fmod(static_cast<double>(m_angle) - m_from, 360.0);
    // Picks the shorter way round: from 10 to 350 the difference 340 becomes -20.
    if (delta > 180.0) delta -= 360.0;
    // From 350 to 10 the difference -340 becomes 20. An exact half turn of -180 becomes 180, so
    // half turns go the positive way.
    if (delta <= -180.0) delta += 360.0;
    m_delta = delta;
}

void RotateTo::update(float t) {
    if (!m_target) return;
    // The last value passed may lie outside one turn: 350 plus 20 gives 370, the same direction as
    // 10.
    m_target->setRotation(static_cast<float>(m_from + m_delta * static_cast<double>(t)));
}

RotateBy* RotateBy::create(double duration, float degrees) {
    return createAutoreleased<RotateBy>(duration, degrees);
}

bool RotateBy::init(double duration, float degrees) {
    setDuration(duration);
    // Kept as given, without the reduction RotateTo makes, so 720 turns the node twice.
    m_delta = degrees;
    return true;
}

void RotateBy::start(Node* target) {
    IntervalAction::start(target);
    if (target) m_from = target->rotation();
}

void RotateBy::update(float t) {
    if (!m_target) return;
    m_target->setRotation(static_cast<float>(m_from + m_delta * static_cast<double>(t)));
}

// --- FadeTo / FadeIn / FadeOut --------------------------------------------------------------

FadeTo* FadeTo::create(double duration, std::uint8_t opacity) {
    return createAutoreleased<FadeTo>(duration, opacity);
}

bool FadeTo::init(double duration, std::uint8_t opacity) {
    setDuration(duration);
    m_to = opacity;
    return true;
}

void FadeTo::start(Node* target) {
    IntervalAction::start(target);
    if (target) m_from = target->opacity();
}

void FadeTo::update(float t) {
    if (!m_target) return;
    // Rounded down, as the device did: a fade from 255 to 0 shows 127 half way.
    const double value = std::floor(m_from + (m_to - m_from) * static_cast<double>(t));
    // Clamped first because converting a floating-point value that does not fit the integer type
    // is undefined.
    m_target->setOpacity(static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0)));
}

FadeIn* FadeIn::create(double duration) { return createAutoreleased<FadeIn>(duration); }

FadeOut* FadeOut::create(double duration) { return createAutoreleased<FadeOut>(duration); }

// --- DelayTime ------------------------------------------------------------------------------

DelayTime* DelayTime::create(double duration) { return createAutoreleased<DelayTime>(duration); }

bool DelayTime::init(double duration) {
    // The wait itself comes from the clock in IntervalAction::advance, which also hands time
    // beyond the delay back to the caller.
    setDuration(duration);
    return true;
}

}  // namespace eng
