/*
 * Each object carries its own count; a RefPtr raises it on taking a pointer and lowers it on
 * letting go, and the release that reaches zero deletes the object. A new object starts at zero,
 * so it must be created with new and its first RefPtr brings it to 1.
 */
#pragma once
// Intrusive reference counting. A factory returns a RefPtr; the node tree and
// the engine's lists hold RefPtrs; plain pointers are used for "not owned" links.
#include <cassert>
#include <cstdint>
#include <utility>

namespace eng {

class Ref {
public:
    Ref() = default;
    // A copy is a separate object that nobody owns yet, so the count is not copied; assignment
    // likewise leaves the target's count alone.
    Ref(const Ref&) : refs_(0) {}
    Ref& operator=(const Ref&) { return *this; }
    virtual ~Ref() = default;

    void retain() { ++refs_; }
    void release() {
        assert(refs_ > 0);
        if (--refs_ == 0) delete this;
    }
    int32_t getReferenceCount() const { return refs_; }

private:
    // A plain integer, not atomic: owners on different threads must not change it concurrently.
    int32_t refs_ = 0;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }
    RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->retain(); }
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& o) : p_(o.get()) { if (p_) p_->retain(); }
    template <class U>
    RefPtr(RefPtr<U>&& o) noexcept : p_(o.detach()) {}
    ~RefPtr() { if (p_) p_->release(); }

    // The by-value parameter already holds the new reference, and the old one is released when it
    // goes out of scope, so self-assignment never drops the last reference.
    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }
    // Gives up ownership without releasing (used by converting moves).
    T* detach() { T* p = p_; p_ = nullptr; return p; }

    template <class U> bool operator==(const RefPtr<U>& o) const { return p_ == o.get(); }
    bool operator==(const T* o) const { return p_ == o; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

template <class T, class U>
RefPtr<T> refCast(const RefPtr<U>& p) {
    // Gives an empty RefPtr when the object is not a T; otherwise the result adds its own
    // reference.
    return RefPtr<T>(dynamic_cast<T*>(p.get()));
}

}  // namespace eng
