#pragma once
// One slot of a class's method table: a selector, its type encoding and its
// current implementation. Slots live as long as their class (the process),
// so a Method stays valid once found.
#include <mutex>
#include <string>

#include "platform/objc/Implementation.hpp"
#include "platform/objc/Selector.hpp"

namespace platform::objc {

class MethodEntry {
public:
    MethodEntry(SEL name, std::string types, IMP imp);

    SEL name() const noexcept { return name_; }
    const std::string& typeEncoding() const noexcept { return types_; }
    IMP implementation() const;
    /// Sets a new implementation and answers the previous one. A null
    /// implementation changes nothing and answers null.
    IMP setImplementation(IMP imp);
    /// Swaps the implementations of two slots.
    static void exchange(MethodEntry& a, MethodEntry& b);

private:
    SEL name_;
    std::string types_;
    mutable std::mutex mutex_;
    IMP imp_;
};

using Method = MethodEntry*;

}  // namespace platform::objc
