/*
 * One method slot: the selector and types are set at construction, while the implementation can be
 * swapped under a mutex.
 */
#include "platform/objc/MethodEntry.hpp"

#include <utility>

namespace platform::objc {

MethodEntry::MethodEntry(SEL name, std::string types, IMP imp)
    : name_(name), types_(std::move(types)), imp_(std::move(imp)) {}

IMP MethodEntry::implementation() const {
    std::lock_guard lock(mutex_);
    return imp_;
}

IMP MethodEntry::setImplementation(IMP imp) {
    if (!imp) return nullptr;
    std::lock_guard lock(mutex_);
    std::swap(imp_, imp);
    return imp;
}

void MethodEntry::exchange(MethodEntry& a, MethodEntry& b) {
    // Without this check, scoped_lock would take the same mutex twice.
    if (&a == &b) return;
    std::scoped_lock lock(a.mutex_, b.mutex_);
    std::swap(a.imp_, b.imp_);
}

}  // namespace platform::objc
