#include "Arbolt_MethodSwizzling/MethodSwizzling.hpp"

#include <string>

namespace arbolt {

using namespace platform::objc;

namespace {

// Overrides an inherited method in `target`, or sets the method `target`
// defines itself; answers the implementation in effect before.
IMP addOrSet(Class target, SEL sel, Method found, IMP imp) {
    if (class_addMethod(target, sel, imp, method_getTypeEncoding(found))) {
        return method_getImplementation(found);
    }
    return method_setImplementation(found, imp);
}

// Replace: the method must exist somewhere in the chain.
template <class MakeIMP>
IMP replace(Class target, SEL sel, Method found, MakeIMP&& make) {
    if (!found) return nullptr;
    return addOrSet(target, sel, found, make());
}

}  // namespace

IMP swizzleMethodWithBlock(Class cls, SEL sel, const Block& block) {
    if (!block) return nullptr;
    return replace(cls, sel, class_getInstanceMethod(cls, sel), [&] { return imp_implementationWithBlock(block); });
}

IMP swizzleClassMethodWithBlock(Class cls, SEL sel, const Block& block) {
    if (!block) return nullptr;
    return replace(object_getClass(cls), sel, class_getClassMethod(cls, sel),
                   [&] { return imp_implementationWithBlock(block); });
}

IMP swizzleMethodWithIMP(Class cls, SEL sel, IMP imp) {
    if (!imp) return nullptr;
    return replace(cls, sel, class_getInstanceMethod(cls, sel), [&] { return imp; });
}

IMP swizzleOrAddMethodWithIMP(Class cls, SEL sel, IMP imp) {
    if (!imp) return nullptr;
    Method found = class_getInstanceMethod(cls, sel);
    if (!found) {
        // Nothing to override: the method is simply added, with no type encoding.
        class_addMethod(cls, sel, imp, "");
        return nullptr;
    }
    return addOrSet(cls, sel, found, imp);
}

IMP swizzleOrAddMethodWithBlock(Class cls, SEL sel, const Block& block) {
    if (!block) return nullptr;
    return swizzleOrAddMethodWithIMP(cls, sel, imp_implementationWithBlock(block));
}

void restoreOriginalIMPAgainstBlock(Class cls, SEL sel, IMP imp) {
    Method m = class_getInstanceMethod(cls, sel);
    // Putting back nothing would leave a slot that cannot be called.
    if (!m || !imp) return;
    IMP current = method_getImplementation(m);
    bool madeFromBlock = static_cast<bool>(imp_getBlock(current));
    bool ownSlot = cls->ownMethod(sel) == m;
    class_replaceMethod(cls, sel, imp, method_getTypeEncoding(m));
    // A block still installed on a superclass stays alive: only the block
    // this call took out of the class's own slot is released.
    if (madeFromBlock && ownSlot) imp_removeBlock(current);
}

}  // namespace arbolt
