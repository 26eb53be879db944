#pragma once
// A handle to a scene object or component. It compares equal to null ("is absent") once the
// object's destruction has taken effect at the end of a frame; until then it still works.
#include <cassert>
#include <cstddef>
#include <memory>

namespace engine {

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
    template <typename U>
    Ref(const Ref<U>& other) : ptr_(other.weak()), raw_(other.get()) {}

    // The object, or null when it no longer exists.
    T* get() const { return ptr_.expired() ? nullptr : raw_; }
    T* operator->() const {
        T* p = get();
        assert(p && "use of an absent object");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

    const std::weak_ptr<T>& weak() const { return ptr_; }

private:
    std::weak_ptr<T> ptr_;
    T* raw_ = nullptr;
};

}  // namespace engine
