/*
 * Ends object lifetimes: release deletes at zero, and autorelease leaves one release to the pool's
 * next drain.
 */
#include "engine/base/Ref.hpp"

#include "engine/base/Assert.hpp"

namespace eng {

Ref::~Ref() = default;

void Ref::release() {
    ENG_ASSERT(m_refs > 0, "release of an object with no owner");
    if (--m_refs == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

std::weak_ptr<const void> Ref::lifeToken() const {
    // Created on first use: most nodes never need one.
    if (!m_life) m_life = std::make_shared<char>(0);
    return m_life;
}

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::drain() {
    std::vector<Ref*> objects;
    // Swapped out first, so a destructor that autoreleases something cannot grow the vector this
    // loop walks.
    objects.swap(m_objects);
    for (Ref* object : objects) object->release();
}

}  // namespace eng
