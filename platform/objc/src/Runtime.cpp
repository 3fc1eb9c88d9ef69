/*
 * Keeps the table of classes by name and offers the C-style calls that create, find and change
 * them. Each class is made as a pair: the class object, whose isa is its metaclass, and the
 * metaclass, which holds the class methods. The registry mutex covers creation and lookup by name
 * only; method calls work on the class objects, which do their own locking.
 */
#include "platform/objc/Runtime.hpp"

#include <fmt/core.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/core/Fatal.hpp"

namespace platform::objc {
namespace {

// The registry owns both halves, and Class values are plain pointers into them. Entries are not
// erased, so those pointers last as long as the registry.
struct ClassPair {
    std::unique_ptr<ClassObject> meta;
    std::unique_ptr<ClassObject> cls;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, ClassPair, std::less<>> classes;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The caller must hold the registry mutex and have checked that the name is free. The new
// metaclass takes the superclass's metaclass as its own superclass, which is how class methods are
// inherited; for a root class that link is null.
Class allocateLocked(Registry& r, Class superclass, std::string_view name) {
    std::string key(name);
    Class superMeta = superclass ? superclass->isa() : nullptr;
    ClassPair pair;
    pair.meta = std::make_unique<ClassObject>(nullptr, key, superMeta, true);
    pair.cls = std::make_unique<ClassObject>(pair.meta.get(), key, superclass, false);
    // Read before the pair moves into the map; only the owning pointer moves, so the object keeps
    // its address.
    Class out = pair.cls.get();
    r.classes.emplace(std::move(key), std::move(pair));
    return out;
}

}  // namespace

Class objc_allocateClassPair(Class superclass, std::string_view name) {
    if (name.empty()) return nullptr;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.classes.contains(name)) return nullptr;
    return allocateLocked(r, superclass, name);
}

Class objc_getClass(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second.cls.get();
}

// Search and creation share one lock, so two threads asking for the same new name get the same
// class. For an existing class the superclass argument is ignored.
Class objc_lookUpOrAllocateClass(std::string_view name, Class superclass) {
    if (name.empty()) return nullptr;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    if (it != r.classes.end()) return it->second.cls.get();
    return allocateLocked(r, superclass, name);
}

Class object_getClass(const Object& object) { return object.isa(); }

std::string_view class_getName(Class cls) { return cls ? std::string_view(cls->name()) : std::string_view("nil"); }

Class class_getSuperclass(Class cls) { return cls ? cls->superclass() : nullptr; }

bool class_isMetaClass(Class cls) { return cls && cls->isMetaClass(); }

Method class_getInstanceMethod(Class cls, SEL sel) { return cls && sel ? cls->findMethod(sel) : nullptr; }

Method class_getClassMethod(Class cls, SEL sel) {
    if (!cls) return nullptr;
    // A metaclass is searched directly, so passing a class or its metaclass gives the same method.
    Class meta = cls->isMetaClass() ? cls : cls->isa();
    return class_getInstanceMethod(meta, sel);
}

bool class_addMethod(Class cls, SEL sel, IMP imp, std::string_view types) {
    return cls && cls->addMethod(sel, std::move(imp), std::string(types));
}

// Returns null both when the method was newly added and when an argument was null; otherwise
// returns the implementation it displaced. An existing slot keeps its old type encoding.
IMP class_replaceMethod(Class cls, SEL sel, IMP imp, std::string_view types) {
    if (!cls || !sel || !imp) return nullptr;
    // Add first; if the class already defines the selector, set its slot.
    // The slot cannot disappear in between: slots are never removed.
    if (cls->addMethod(sel, imp, std::string(types))) return nullptr;
    return cls->ownMethod(sel)->setImplementation(std::move(imp));
}

std::vector<Method> class_copyMethodList(Class cls) { return cls ? cls->ownMethods() : std::vector<Method>{}; }

bool class_respondsToSelector(Class cls, SEL sel) { return class_getInstanceMethod(cls, sel) != nullptr; }

IMP method_getImplementation(Method m) { return m ? m->implementation() : nullptr; }

IMP method_setImplementation(Method m, IMP imp) { return m ? m->setImplementation(std::move(imp)) : nullptr; }

std::string method_getTypeEncoding(Method m) { return m ? m->typeEncoding() : std::string(); }

void method_exchangeImplementations(Method a, Method b) {
    if (a && b) MethodEntry::exchange(*a, *b);
}

namespace detail {

// The receiver's isa decides where the search starts: an instance leads to its class, a class
// object to its metaclass.
IMP lookUpForSend(const Object& receiver, SEL sel) {
    Class cls = receiver.isa();
    if (Method m = class_getInstanceMethod(cls, sel)) return m->implementation();
    bool isClass = cls && cls->isMetaClass();
    fatalError(fmt::format("{}[{} {}]: unrecognized selector sent to {}", isClass ? '+' : '-',
                           class_getName(cls), sel.name(), isClass ? "class" : "instance"));
}

}  // namespace detail
}  // namespace platform::objc
