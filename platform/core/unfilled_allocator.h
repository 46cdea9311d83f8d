#pragma once
// An allocator whose value-less construct leaves trivial elements as they
// come, so resize() on a large buffer that is about to be overwritten whole
// (a decoded picture, a file read) does not first write every byte with 0.
// Sizing with an explicit value still fills: resize(n, 0).
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tv {

template <class T, class Base = std::allocator<T>>
class UnfilledAllocator : public Base {
    using Traits = std::allocator_traits<Base>;

public:
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    using Base::Base;
    UnfilledAllocator() = default;
    template <class U, class B>
    UnfilledAllocator(const UnfilledAllocator<U, B>& other) noexcept : Base(other) {}

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        Traits::construct(static_cast<Base&>(*this), p, std::forward<Args>(args)...);
    }
};

}  // namespace tv
