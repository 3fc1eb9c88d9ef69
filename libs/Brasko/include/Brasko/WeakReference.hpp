#pragma once
// A non-owning reference to a shared object. Reading yields a strong
// reference (kept alive for as long as the caller holds it) or none once the
// object is gone, never a dangling one.
#include <memory>

namespace brasko {

template <class T>
class WeakReference {
public:
    WeakReference() = default;
    explicit WeakReference(const std::shared_ptr<T>& value) : value_(value) {}

    std::shared_ptr<T> value() const { return value_.lock(); }
    void setValue(const std::shared_ptr<T>& value) { value_ = value; }

private:
    std::weak_ptr<T> value_;
};

}  // namespace brasko
