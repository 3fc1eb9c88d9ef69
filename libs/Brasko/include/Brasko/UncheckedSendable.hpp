#pragma once
// Marks a value as safe to hand between tasks and threads without adding any
// synchronisation: the code that shares it orders the accesses itself.
#include <utility>

namespace brasko {

template <class T>
struct UncheckedSendable {
    explicit UncheckedSendable(T v) : value(std::move(v)) {}
    T value;
};

}  // namespace brasko
