/*
 * Keeps one class's method slots, both by selector and in the order they were added, and resolves
 * selectors along the superclass chain. Each class has its own mutex, taken one class at a time
 * during a lookup.
 */
#include "platform/objc/ClassObject.hpp"

#include <utility>

namespace platform::objc {

ClassObject::ClassObject(Class isa, std::string name, Class superclass, bool isMeta)
    : Object(isa), name_(std::move(name)), superclass_(superclass), isMeta_(isMeta) {}

Method ClassObject::ownMethod(SEL sel) const {
    std::lock_guard lock(mutex_);
    auto it = methods_.find(sel);
    return it == methods_.end() ? nullptr : it->second.get();
}

Method ClassObject::findMethod(SEL sel) const {
    for (const ClassObject* c = this; c != nullptr; c = c->superclass_) {
        if (Method m = c->ownMethod(sel)) return m;
    }
    return nullptr;
}

// A selector that already has a slot keeps it unchanged, so Method pointers handed out earlier
// stay valid.
bool ClassObject::addMethod(SEL sel, IMP imp, std::string types) {
    if (!sel || !imp) return false;
    std::lock_guard lock(mutex_);
    auto [it, inserted] = methods_.try_emplace(sel);
    if (!inserted) return false;
    it->second = std::make_unique<MethodEntry>(sel, std::move(types), std::move(imp));
    order_.push_back(it->second.get());
    return true;
}

std::vector<Method> ClassObject::ownMethods() const {
    std::lock_guard lock(mutex_);
    return order_;
}

}  // namespace platform::objc
