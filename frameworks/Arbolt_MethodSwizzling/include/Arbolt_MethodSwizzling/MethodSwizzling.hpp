#pragma once
// Exchanging a method's implementation at run time. Every function answers
// the implementation that was in effect before (so the replacement can call
// it, or it can be put back later), or null when nothing was there. There is
// no lock: swizzle once, when the framework is loaded, before other threads
// use the class.
#include "platform/objc/Runtime.hpp"

namespace arbolt {

using platform::objc::Block;
using platform::objc::Class;
using platform::objc::IMP;
using platform::objc::SEL;

/// Replaces an instance method the class defines or inherits. Null block or
/// no such method anywhere in the chain: null, nothing changes. An inherited
/// method is overridden in the class and the inherited implementation is
/// answered.
IMP swizzleMethodWithBlock(Class cls, SEL sel, const Block& block);
/// As swizzleMethodWithBlock, for a class method (added to the metaclass).
IMP swizzleClassMethodWithBlock(Class cls, SEL sel, const Block& block);
/// As swizzleMethodWithBlock, with a ready implementation.
IMP swizzleMethodWithIMP(Class cls, SEL sel, IMP imp);
/// Replaces the instance method, or adds it when no class in the chain has
/// it (answering null then).
IMP swizzleOrAddMethodWithBlock(Class cls, SEL sel, const Block& block);
/// As swizzleOrAddMethodWithBlock, with a ready implementation.
IMP swizzleOrAddMethodWithIMP(Class cls, SEL sel, IMP imp);
/// Puts `imp` back as the class's own method; when the implementation it
/// replaces was made from a block, releases that block.
void restoreOriginalIMPAgainstBlock(Class cls, SEL sel, IMP imp);

}  // namespace arbolt
