#pragma once
// A shared, mutable cell around one value. Copies of a Box refer to the same
// cell, so a change made through one is seen through all. The members of the
// value are reachable through the box itself: `box->name = "x"` or
// `box[&Person::name]` read and write them inside the stored value.
//
// No locking: code that shares a box between threads orders its accesses.
// Boxes compare by their values, never by identity.
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace brasko {

template <class T>
class Box {
public:
    explicit Box(T value) : cell_(std::make_shared<T>(std::move(value))) {}

    const T& value() const noexcept { return *cell_; }
    T& value() noexcept { return *cell_; }
    void setValue(T value) { *cell_ = std::move(value); }

    /// Member access through the box (the box presents its value's members).
    T* operator->() const noexcept { return cell_.get(); }
    T& operator*() const noexcept { return *cell_; }

    /// The member named by `path` inside the stored value, for reading,
    /// writing or changing in place.
    template <class M, class C = T>
        requires std::is_class_v<C>
    M& operator[](M C::*path) const noexcept {
        return (*cell_).*path;
    }

    /// Whether two boxes are the same cell.
    bool isSameBox(const Box& other) const noexcept { return cell_ == other.cell_; }

    friend bool operator==(const Box& a, const Box& b)
        requires std::equality_comparable<T>
    {
        return *a.cell_ == *b.cell_;
    }
    friend bool operator<(const Box& a, const Box& b)
        requires requires(const T& x) { { x < x } -> std::convertible_to<bool>; }
    {
        return *a.cell_ < *b.cell_;
    }
    friend bool operator<=(const Box& a, const Box& b)
        requires requires(const T& x) { { x < x } -> std::convertible_to<bool>; }
    {
        return !(b < a);
    }
    friend bool operator>(const Box& a, const Box& b)
        requires requires(const T& x) { { x < x } -> std::convertible_to<bool>; }
    {
        return b < a;
    }
    friend bool operator>=(const Box& a, const Box& b)
        requires requires(const T& x) { { x < x } -> std::convertible_to<bool>; }
    {
        return !(a < b);
    }

private:
    std::shared_ptr<T> cell_;
};

}  // namespace brasko
