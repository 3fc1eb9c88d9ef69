#pragma once
// A mutable box that carries a value across tasks and threads without
// locking. Shared by reference (hold it in a std::shared_ptr): every holder
// sees the latest stored value. The code that shares it orders the accesses
// itself, for example by writing before signalling a semaphore and reading
// after waiting on it.
#include <utility>

namespace brasko {

template <class T>
class UncheckedMutableSendable {
public:
    explicit UncheckedMutableSendable(T v) : value(std::move(v)) {}
    virtual ~UncheckedMutableSendable() = default;
    UncheckedMutableSendable(const UncheckedMutableSendable&) = delete;
    UncheckedMutableSendable& operator=(const UncheckedMutableSendable&) = delete;

    T value;
};

}  // namespace brasko
