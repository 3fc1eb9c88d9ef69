#pragma once
// The runtime's functions under their platform names, and message sending.
// Classes are process-wide and are not reset between tests: like code, they
// exist once per process. Tests create classes with names of their own.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/objc/ClassObject.hpp"
#include "platform/objc/Implementation.hpp"
#include "platform/objc/MethodEntry.hpp"
#include "platform/objc/Object.hpp"
#include "platform/objc/Selector.hpp"

namespace platform::objc {

/// Creates and registers a class and its metaclass; null when the name is taken.
Class objc_allocateClassPair(Class superclass, std::string_view name);
/// The registered class of that name, or null.
Class objc_getClass(std::string_view name);
/// The registered class of that name, created (with that superclass) when
/// there is none yet. For stand-ins that publish their classes lazily.
Class objc_lookUpOrAllocateClass(std::string_view name, Class superclass = nullptr);

/// The class of an object; for a class, its metaclass.
Class object_getClass(const Object& object);
inline Class object_getClass(Class cls) { return cls ? cls->isa() : nullptr; }

std::string_view class_getName(Class cls);
Class class_getSuperclass(Class cls);
bool class_isMetaClass(Class cls);

/// The instance method of that selector, defined by the class or inherited.
Method class_getInstanceMethod(Class cls, SEL sel);
/// The class method of that selector, defined by the class or inherited.
Method class_getClassMethod(Class cls, SEL sel);
/// Adds a method to the class itself; false when the class already defines it.
bool class_addMethod(Class cls, SEL sel, IMP imp, std::string_view types);
/// Sets the class's own method to `imp` and answers the previous
/// implementation, or adds the method (answering null) when the class does
/// not define it itself.
IMP class_replaceMethod(Class cls, SEL sel, IMP imp, std::string_view types);
/// The methods the class defines itself.
std::vector<Method> class_copyMethodList(Class cls);
bool class_respondsToSelector(Class cls, SEL sel);

inline SEL method_getName(Method m) { return m ? m->name() : SEL(); }
IMP method_getImplementation(Method m);
IMP method_setImplementation(Method m, IMP imp);
std::string method_getTypeEncoding(Method m);
void method_exchangeImplementations(Method a, Method b);

/// Adds a method implemented by `f` (taking the receiver first) to the class
/// itself, with the encoding of its message signature: the way a framework
/// publishes its members under their message names. For class methods, pass
/// the metaclass (object_getClass(cls)).
template <class Sig, class F>
bool addMethod(Class cls, std::string_view selector, F&& f) {
    return class_addMethod(cls, sel_registerName(selector), makeIMP<Sig>(std::forward<F>(f)),
                           detail::MessageTraits<Sig>::encoding());
}

namespace detail {
/// The implementation that answers `sel` for the receiver, or a fatal error
/// naming the unrecognised selector.
IMP lookUpForSend(const Object& receiver, SEL sel);
}  // namespace detail

/// Sends a message: msgSend<int(int)>(object, sel_registerName("twice:"), 4).
template <class Sig, class... Args>
typename detail::MessageTraits<Sig>::Result msgSend(Object& receiver, SEL sel, Args&&... args) {
    IMP imp = detail::lookUpForSend(receiver, sel);
    return callIMP<Sig>(imp, receiver, std::forward<Args>(args)...);
}

template <class Sig, class... Args>
typename detail::MessageTraits<Sig>::Result msgSend(Object& receiver, std::string_view selector, Args&&... args) {
    return msgSend<Sig>(receiver, sel_registerName(selector), std::forward<Args>(args)...);
}

}  // namespace platform::objc
