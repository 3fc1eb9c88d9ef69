#pragma once
// A class of the runtime: a name, a superclass, a metaclass that holds its
// class methods, and a table of the methods the class defines itself. Method
// lookup walks the superclass chain; adding only ever touches the class's own
// table. Classes are created with objc_allocateClassPair and live for the
// process.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/objc/MethodEntry.hpp"
#include "platform/objc/Object.hpp"
#include "platform/objc/Selector.hpp"

namespace platform::objc {

class ClassObject final : public Object {
public:
    /// Use objc_allocateClassPair; public only for the runtime's allocation.
    ClassObject(Class isa, std::string name, Class superclass, bool isMeta);

    const std::string& name() const noexcept { return name_; }
    Class superclass() const noexcept { return superclass_; }
    bool isMetaClass() const noexcept { return isMeta_; }

    /// The slot this class defines itself, or null.
    Method ownMethod(SEL sel) const;
    /// The slot found on this class or the nearest superclass, or null.
    Method findMethod(SEL sel) const;
    /// Adds a slot to this class; false when the class already defines the
    /// selector itself or the implementation is null.
    bool addMethod(SEL sel, IMP imp, std::string types);
    /// The slots this class defines itself, in the order they were added.
    std::vector<Method> ownMethods() const;

private:
    std::string name_;
    Class superclass_;
    bool isMeta_;
    mutable std::mutex mutex_;
    std::unordered_map<SEL, std::unique_ptr<MethodEntry>> methods_;
    std::vector<Method> order_;
};

}  // namespace platform::objc
