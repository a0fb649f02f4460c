// Instant actions. None of them touches its target after running user code or removing the
// node: either may have destroyed it.
#include "engine/actions/InstantActions.hpp"

#include <utility>

#include "engine/base/Log.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Sprite.hpp"

namespace eng {

Show* Show::create() { return createAutoreleased<Show>(); }

void Show::execute() {
    if (m_target) m_target->setVisible(true);
}

Hide* Hide::create() { return createAutoreleased<Hide>(); }

void Hide::execute() {
    if (m_target) m_target->setVisible(false);
}

FlipX* FlipX::create(bool flipped) { return createAutoreleased<FlipX>(flipped); }

bool FlipX::init(bool flipped) {
    m_flipped = flipped;
    return true;
}

void FlipX::execute() {
    if (!m_target) return;
    if (auto* sprite = dynamic_cast<Sprite*>(m_target)) {
        sprite->setFlippedX(m_flipped);
    } else {
        logf("actions", "flip ignored: \"%s\" (%s) is not a sprite", m_target->name().c_str(),
             m_target->className().c_str());
    }
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    return createAutoreleased<CallFunc>(std::move(fn));
}

bool CallFunc::init(std::function<void()> fn) {
    m_fn = std::move(fn);
    return true;
}

void CallFunc::execute() {
    if (m_fn) m_fn();
}

RemoveSelf* RemoveSelf::create() { return createAutoreleased<RemoveSelf>(); }

void RemoveSelf::execute() {
    // The node may be destroyed by its removal; forget it first.
    Node* node = std::exchange(m_target, nullptr);
    if (node) node->removeFromParent(true);
}

}  // namespace eng
