// Reference counting for engine objects: an intrusive count, an autorelease pool drained once
// per frame, a retaining smart pointer and a weak handle that notices destruction.
// Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    // Adds one owner.
    void retain() { ++m_refs; }
    // Drops one owner; the object is deleted when the last one goes.
    void release();
    // Hands one ownership to the current autorelease pool: released when the frame ends.
    Ref* autorelease();
    [[nodiscard]] int referenceCount() const { return m_refs; }

    // A token that expires when this object is destroyed; lets callbacks and requests that
    // outlive their owner notice it is gone.
    [[nodiscard]] std::weak_ptr<const void> lifeToken() const;

private:
    int m_refs = 1;
    mutable std::shared_ptr<const void> m_life;
};

// Objects whose release() was deferred to the end of the frame.
class AutoreleasePool {
public:
    static AutoreleasePool& current();
    void add(Ref* object) { m_objects.push_back(object); }
    // Releases every pooled object once. Objects pooled while draining go to the next drain.
    void drain();
    [[nodiscard]] std::size_t size() const { return m_objects.size(); }

private:
    std::vector<Ref*> m_objects;
};

// Retaining pointer for engine objects (containers, members that own).
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : m_p(p) {
        if (m_p) m_p->retain();
    }  // NOLINT: implicit on purpose
    RefPtr(const RefPtr& o) : RefPtr(o.m_p) {}
    RefPtr(RefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~RefPtr() {
        if (m_p) m_p->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    void reset(T* p = nullptr) { *this = RefPtr(p); }
    [[nodiscard]] T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const RefPtr& o) const { return m_p == o.m_p; }
    bool operator==(const T* o) const { return m_p == o; }

private:
    T* m_p = nullptr;
};

// Non-owning pointer that reads as null once the object is destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : m_p(p), m_life(p ? p->lifeToken() : std::weak_ptr<const void>{}) {}  // NOLINT
    [[nodiscard]] T* get() const { return m_life.expired() ? nullptr : m_p; }
    [[nodiscard]] bool expired() const { return m_life.expired(); }

private:
    T* m_p = nullptr;
    std::weak_ptr<const void> m_life;
};

// The factory convention: allocate without throwing, run init(args...), hand the object to the
// autorelease pool on success; on failure delete it and return nullptr.
template <class T, class... Args>
[[nodiscard]] T* createAutoreleased(Args&&... args) {
    T* object = new (std::nothrow) T();
    if (!object) return nullptr;
    if (!object->init(std::forward<Args>(args)...)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace eng
