// Scroll view behaviour: one followed touch at a time, drag along one axis, inertia with
// exponential friction, a rubber band past the ends and an exponential spring back. Times come
// from the Stage clock (virtual in headless runs), so scrolling is reproducible in tests.
#include "engine/ui/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/HitTest.hpp"

namespace eng {
namespace {

// Coasting loses this fraction of its speed per second as e^(−k·t).
constexpr float kFriction = 4.f;
// Past an end the coast is braked much harder, so the overshoot stays short.
constexpr float kOutsideFriction = 30.f;
// Below this speed (view units per second) coasting stops.
constexpr float kStopSpeed = 10.f;
// Time constant of the spring back to the nearest end.
constexpr float kBounceTimeConstant = 0.07f;
// Closer than this to the end, the spring snaps onto it.
constexpr float kSnapDistance = 0.5f;
// The release speed is measured over the finger's last moves within this window.
constexpr double kVelocityWindow = 0.1;
// Coasting speed is capped, so a flick on a slow frame cannot fling the list away.
constexpr float kMaxSpeed = 6000.f;
constexpr Color4B kScrollBarColor{90, 90, 90, 150};
constexpr float kScrollBarWidth = 4.f;

double now() { return Stage::instance().time(); }

}  // namespace

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create(Direction direction) {
    return createAutoreleased<ScrollView>(direction);
}

bool ScrollView::init(Direction direction) {
    if (!Node::init()) return false;
    m_direction = direction;
    setAnchorPoint({0, 0});
    m_inner = Node::create();
    if (!m_inner) return false;
    m_inner->setAnchorPoint({0, 0});
    Node::addChild(m_inner.get());

    m_listener = OneByOneTouchListener::create();
    if (!m_listener) return false;
    m_listener->swallowTouches = true;
    WeakRef<ScrollView> weak(this);
    m_listener->onBegan = [weak](Touch& t) {
        ScrollView* self = weak.get();
        if (!self || !self->m_touchEnabled || !self->m_enabled) return false;
        const Vec2 world = t.location();
        if (!isShownInTree(self) || !areAncestorWidgetsEnabled(self) ||
            !isInsideClippingAncestors(self, world) || !contentContains(self, world)) {
            return false;
        }
        return self->beginTracking(t);
    };
    m_listener->onMoved = [weak](Touch& t) {
        if (ScrollView* self = weak.get(); self && self->m_touchId == t.id()) self->moveTracking(t);
    };
    m_listener->onEnded = [weak](Touch& t) {
        if (ScrollView* self = weak.get(); self && self->m_touchId == t.id()) self->endTracking(&t);
    };
    m_listener->onCancelled = [weak](Touch& t) {
        if (ScrollView* self = weak.get(); self && self->m_touchId == t.id()) {
            self->endTracking(nullptr);
        }
    };
    Stage::instance().touchDispatcher().add(m_listener.get(), this);
    scheduleUpdate();
    return true;
}

void ScrollView::setDirection(Direction d) {
    m_direction = d;
    layoutInner(vertical());
}

// --- sizes and positions ----------------------------------------------------------------------

void ScrollView::setContentSize(Size s) {
    Node::setContentSize(s);
    layoutInner(vertical());
}

void ScrollView::setInnerContainerSize(Size s) {
    if (!m_inner) return;
    m_inner->setContentSize(s);
    layoutInner(vertical());
}

Size ScrollView::innerContainerSize() const { return m_inner ? m_inner->contentSize() : Size{}; }

Vec2 ScrollView::innerPosition() const { return m_inner ? m_inner->position() : Vec2{}; }

void ScrollView::setInnerPosition(Vec2 p) {
    stopMotion();
    setAxisPosition(clampToBounds(vertical() ? p.y : p.x));
}

void ScrollView::layoutInner(bool showTop) {
    if (!m_inner) return;
    const Size view = contentSize();
    Size inner = m_inner->contentSize();
    inner.width = std::max(inner.width, view.width);
    inner.height = std::max(inner.height, view.height);
    m_inner->setContentSize(inner);
    stopMotion();
    const float axis = showTop ? minPosition() : clampToBounds(axisPosition());
    if (vertical()) {
        m_inner->setPosition(crossPosition(), axis);
    } else {
        m_inner->setPosition(axis, crossPosition());
    }
}

float ScrollView::axisPosition() const {
    return vertical() ? m_inner->position().y : m_inner->position().x;
}

void ScrollView::setAxisPosition(float v) {
    if (vertical()) {
        m_inner->setPosition(crossPosition(), v);
    } else {
        m_inner->setPosition(v, crossPosition());
    }
}

// Vertical: the top shows at the lowest position, the bottom at 0. Horizontal: the left end
// shows at 0, the right end at the lowest position.
float ScrollView::minPosition() const {
    const Size view = contentSize();
    const Size inner = innerContainerSize();
    return vertical() ? view.height - inner.height : view.width - inner.width;
}

float ScrollView::maxPosition() const { return 0.f; }

float ScrollView::clampToBounds(float v) const {
    return std::clamp(v, std::min(minPosition(), maxPosition()), maxPosition());
}

// The other axis stays put: a vertical view aligns its container's left edge, a horizontal one
// its top edge.
float ScrollView::crossPosition() const {
    const Size view = contentSize();
    const Size inner = innerContainerSize();
    return vertical() ? 0.f : view.height - inner.height;
}

// --- children ---------------------------------------------------------------------------------

void ScrollView::addChild(Node* child) { m_inner->addChild(child); }
void ScrollView::addChild(Node* child, int localZ) { m_inner->addChild(child, localZ); }
void ScrollView::addChild(Node* child, int localZ, int tag) {
    m_inner->addChild(child, localZ, tag);
}
void ScrollView::addChild(Node* child, int localZ, std::string_view name) {
    m_inner->addChild(child, localZ, name);
}
void ScrollView::removeChild(Node* child, bool cleanup) { m_inner->removeChild(child, cleanup); }
void ScrollView::removeChildByTag(int tag, bool cleanup) {
    m_inner->removeChildByTag(tag, cleanup);
}
void ScrollView::removeAllChildren(bool cleanup) { m_inner->removeAllChildren(cleanup); }
Node* ScrollView::childByTag(int tag) const { return m_inner->childByTag(tag); }
Node* ScrollView::childByName(std::string_view name) const { return m_inner->childByName(name); }
const std::vector<RefPtr<Node>>& ScrollView::children() const { return m_inner->children(); }

void ScrollView::adoptStrayChildren() {
    const auto& own = Node::children();
    if (own.size() <= 1) return;  // only the inner container
    std::vector<RefPtr<Node>> strays;
    for (const auto& child : own) {
        if (child != m_inner) strays.push_back(child);
    }
    for (auto& child : strays) {
        const int z = child->localZOrder();
        Node::removeChild(child.get(), false);  // keeps its actions and timers
        m_inner->addChild(child.get(), z);
    }
}

// --- switches ---------------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool on) {
    m_touchEnabled = on;
    if (m_listener) m_listener->setEnabled(on);
    // The dispatcher stops sending a disabled listener the rest of its touch: let go now.
    if (!on && m_tracking) endTracking(nullptr);
}

void ScrollView::setEnabled(bool on) {
    m_enabled = on;
    if (!on && m_tracking) endTracking(nullptr);
}

// --- touch tracking ---------------------------------------------------------------------------

float ScrollView::localAxis(const Touch& touch) const {
    const Vec2 local = convertToNodeSpace(touch.location());
    return vertical() ? local.y : local.x;
}

bool ScrollView::beginTracking(const Touch& touch) {
    if (m_tracking) return false;  // one finger scrolls at a time
    m_tracking = true;
    m_dragging = false;
    m_touchId = touch.id();
    m_touchStart = touch.location();
    m_lastAxis = localAxis(touch);
    m_samples.clear();
    stopMotion();
    return true;
}

void ScrollView::moveTracking(const Touch& touch) {
    if (!m_tracking) return;
    if (!m_dragging) {
        if ((touch.location() - m_touchStart).length() <= kDragThreshold) return;
        m_dragging = true;
        // m_lastAxis still holds the start, so the content catches up with the finger.
    }
    const float axis = localAxis(touch);
    float delta = axis - m_lastAxis;
    m_lastAxis = axis;
    const float pos = axisPosition();
    float next = pos + delta;
    const float lo = std::min(minPosition(), maxPosition());
    const float hi = maxPosition();
    if (m_bounce) {
        // Rubber band: beyond an end the content follows at half the finger's travel.
        if ((next > hi && delta > 0.f) || (next < lo && delta < 0.f)) {
            const float edge = next > hi ? hi : lo;
            const float inside = std::clamp(edge - pos, std::min(0.f, delta), std::max(0.f, delta));
            delta = inside + (delta - inside) * 0.5f;
            next = pos + delta;
        }
        const float limit = (vertical() ? contentSize().height : contentSize().width) * 0.5f;
        next = std::clamp(next, lo - limit, hi + limit);
    } else {
        next = std::clamp(next, lo, hi);
    }
    setAxisPosition(next);
    m_samples.push_back({now(), next});
    // Only the recent past matters for the release speed.
    const double horizon = now() - kVelocityWindow * 2;
    std::erase_if(m_samples, [&](const Sample& s) { return s.time < horizon; });
}

void ScrollView::endTracking(const Touch* touch) {
    if (!m_tracking) return;
    // The lift-off point counts as a last move only if the finger got there since the last one.
    if (touch && touch->locationInView() != touch->previousLocationInView()) moveTracking(*touch);
    const bool wasDragging = m_dragging;
    m_tracking = false;
    m_dragging = false;
    m_touchId = -1;
    m_velocity = 0.f;
    if (!wasDragging || !m_inertia || !touch || m_samples.size() < 2) return;
    const double t = now();
    const Sample& last = m_samples.back();
    if (t - last.time > kVelocityWindow) return;  // the finger rested before lifting
    const Sample* first = &m_samples.front();
    for (const Sample& s : m_samples) {
        if (last.time - s.time <= kVelocityWindow) {
            first = &s;
            break;
        }
    }
    const double span = last.time - first->time;
    if (span <= 0.0) return;
    const auto v = static_cast<float>((last.position - first->position) / span);
    m_velocity = std::clamp(v, -kMaxSpeed, kMaxSpeed);
}

bool ScrollView::childTouchBegan(const Touch& touch) {
    if (!m_touchEnabled || !m_enabled) return false;
    return beginTracking(touch);
}

bool ScrollView::childTouchMoved(const Touch& touch) {
    if (!m_tracking || m_touchId != touch.id()) return false;
    moveTracking(touch);
    return m_dragging;
}

void ScrollView::childTouchEnded(const Touch& touch) {
    if (m_tracking && m_touchId == touch.id()) endTracking(&touch);
}

void ScrollView::childTouchCancelled() {
    if (m_tracking) endTracking(nullptr);
}

ScrollView* ScrollView::enclosing(const Node* node) {
    for (Node* n = node ? node->parent() : nullptr; n; n = n->parent()) {
        if (auto* view = dynamic_cast<ScrollView*>(n)) return view;
    }
    return nullptr;
}

// --- motion -----------------------------------------------------------------------------------

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScroll(vertical() ? minPosition() : axisPosition(), seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScroll(vertical() ? maxPosition() : axisPosition(), seconds, attenuated);
}

void ScrollView::jumpToTop() { scrollToTop(0.f); }

bool ScrollView::isAutoScrolling() const {
    if (m_autoScroll || m_velocity != 0.f) return true;
    return !m_tracking && m_inner && clampToBounds(axisPosition()) != axisPosition();
}

void ScrollView::startAutoScroll(float target, float seconds, bool attenuated) {
    if (!m_inner) return;
    if (m_tracking) endTracking(nullptr);
    stopMotion();
    target = clampToBounds(target);
    if (!(seconds > 0.f)) {
        setAxisPosition(target);
        return;
    }
    m_autoScroll = true;
    m_autoAttenuated = attenuated;
    m_autoFrom = axisPosition();
    m_autoTo = target;
    m_autoDuration = seconds;
    m_autoElapsed = 0.0;
}

void ScrollView::stopMotion() {
    m_autoScroll = false;
    m_velocity = 0.f;
}

void ScrollView::update(float dt) {
    if (!m_inner || !(dt >= 0.f)) return;
    adoptStrayChildren();
    if (m_autoScroll) {
        m_autoElapsed += dt;
        const bool done = m_autoElapsed + kTimeEpsilon >= m_autoDuration;
        float t = done ? 1.f : static_cast<float>(m_autoElapsed / m_autoDuration);
        if (m_autoAttenuated) t = 1.f - (1.f - t) * (1.f - t) * (1.f - t);  // ease out
        setAxisPosition(done ? m_autoTo : m_autoFrom + (m_autoTo - m_autoFrom) * t);
        if (done) m_autoScroll = false;
        return;
    }
    if (m_tracking) return;  // the finger holds the content

    float pos = axisPosition();
    const float lo = std::min(minPosition(), maxPosition());
    const float hi = maxPosition();
    if (m_velocity != 0.f) {
        pos += m_velocity * dt;
        const bool outside = pos < lo || pos > hi;
        if (outside && !m_bounce) {
            pos = std::clamp(pos, lo, hi);
            m_velocity = 0.f;
        } else {
            m_velocity *= std::exp(-(outside ? kOutsideFriction : kFriction) * dt);
            if (std::fabs(m_velocity) < kStopSpeed) m_velocity = 0.f;
        }
    }
    if (m_velocity == 0.f && (pos < lo || pos > hi)) {
        const float edge = pos < lo ? lo : hi;
        pos += (edge - pos) * (1.f - std::exp(-dt / kBounceTimeConstant));
        if (std::fabs(edge - pos) < kSnapDistance) pos = edge;
    }
    setAxisPosition(pos);
}

// --- drawing ----------------------------------------------------------------------------------

void ScrollView::visit(RenderQueue& queue, const Affine& parentWorld, std::uint8_t parentOpacity) {
    if (!isVisible()) return;
    // Safe here: only this view's own list changes, before anything iterates it.
    adoptStrayChildren();
    const Affine world = parentWorld * nodeToParentTransform();
    const Size view = contentSize();
    if (m_clipping)
        queue.push(globalZOrder(),
                   PushClipCommand{world.apply(Rect{0, 0, view.width, view.height})});
    Node::visit(queue, parentWorld, parentOpacity);
    if (m_scrollBar) {
        const auto displayed =
            static_cast<std::uint8_t>(static_cast<unsigned>(opacity()) * parentOpacity / 255u);
        drawScrollBar(queue, world, displayed);
    }
    if (m_clipping) queue.push(globalZOrder(), PopClipCommand{});
}

void ScrollView::drawScrollBar(RenderQueue& queue, const Affine& world,
                               std::uint8_t opacity) const {
    const Size view = contentSize();
    const Size inner = innerContainerSize();
    const float viewLen = vertical() ? view.height : view.width;
    const float innerLen = vertical() ? inner.height : inner.width;
    if (innerLen <= viewLen || viewLen <= 0.f || opacity == 0) return;
    const float barLen = std::max(kScrollBarWidth * 4.f, viewLen * viewLen / innerLen);
    const float range = minPosition();  // negative
    // 0 at the start (top of a vertical view, left of a horizontal one), 1 at the end.
    const float progress = std::clamp(
        vertical() ? (axisPosition() - range) / -range : axisPosition() / range, 0.f, 1.f);
    SolidCommand bar;
    bar.color = kScrollBarColor;
    bar.color.a = static_cast<std::uint8_t>(static_cast<unsigned>(bar.color.a) * opacity / 255u);
    if (vertical()) {
        bar.size = {kScrollBarWidth, barLen};
        const float y = (viewLen - barLen) * (1.f - progress);
        bar.transform = world * Affine::translation(view.width - kScrollBarWidth * 2.f, y);
    } else {
        bar.size = {barLen, kScrollBarWidth};
        const float x = (viewLen - barLen) * progress;
        bar.transform = world * Affine::translation(x, kScrollBarWidth);
    }
    queue.push(globalZOrder(), bar);
}

}  // namespace eng
