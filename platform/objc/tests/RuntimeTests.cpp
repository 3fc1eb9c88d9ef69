/*
 * Exercises the runtime through its public calls: registering classes, inherited and overridden
 * methods, metaclasses, swapping implementations, removing blocks, fatal messages and type
 * encodings. The class registry is shared by all tests in the process, so most class names get a
 * counter suffix to keep tests from colliding. Fatal errors are observed as exceptions, which lets
 * a test check the message and carry on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Fatal.hpp"
#include "platform/objc/Runtime.hpp"

using namespace platform::objc;

namespace {

// A class name not used before in this process.
std::string unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter);
}

// Each test builds its own small hierarchy under unique names, since
// classes live for the process.
struct Hierarchy {
    // Must stay declared before derived: members are initialised in declaration order, and derived
    // is allocated with base as its superclass.
    Class base;
    Class derived;
    SEL greet = sel_registerName("greet");
    SEL twice = sel_registerName("twice:");

    // unique("") yields just the number, called once so that both classes share it, as in
    // RTLookupBase3 and RTLookupDerived3.
    explicit Hierarchy(const std::string& prefix) : Hierarchy(prefix, unique("")) {}
    Hierarchy(const std::string& prefix, const std::string& suffix)
        : base(objc_allocateClassPair(nullptr, prefix + "Base" + suffix)),
          derived(objc_allocateClassPair(base, prefix + "Derived" + suffix)) {
        class_addMethod(base, greet, makeIMP<std::string()>([](Object&) { return std::string("base"); }), "@@:");
    }
};

// Returns the message of the fatal error that f raises; if f returns normally, the test is marked
// failed and the result is empty.
std::string expectFatal(auto&& f) {
    try {
        f();
    } catch (const platform::FatalError& e) {
        return e.message();
    }
    ADD_FAILURE() << "no fatal error";
    return {};
}

}  // namespace

TEST(ObjcRuntime, ClassesAreRegisteredOnceByName) {
    std::string name = unique("RTRegistered");
    Class c = objc_allocateClassPair(nullptr, name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(objc_getClass(name), c);
    // Allocating a taken name is refused, while the look-up-or-allocate call below returns the
    // existing class.
    EXPECT_EQ(objc_allocateClassPair(nullptr, name), nullptr);
    EXPECT_EQ(objc_lookUpOrAllocateClass(name), c);
    EXPECT_EQ(objc_getClass("RTNeverMade"), nullptr);
    EXPECT_TRUE(class_isMetaClass(object_getClass(c)));
    // The metaclass carries the same name as its class.
    EXPECT_EQ(class_getName(object_getClass(c)), name);
}

TEST(ObjcRuntime, LookupFindsInheritedMethodsButAddOnlyTouchesTheClassItself) {
    Hierarchy h("RTLookup");
    Object instance(h.derived);
    EXPECT_EQ(msgSend<std::string()>(instance, h.greet), "base");

    Method inherited = class_getInstanceMethod(h.derived, h.greet);
    ASSERT_NE(inherited, nullptr);
    // The same Method pointer comes back, so an inherited method is the base's own slot and not a
    // copy.
    EXPECT_EQ(inherited, class_getInstanceMethod(h.base, h.greet));
    EXPECT_TRUE(class_copyMethodList(h.derived).empty());

    // Overriding in the subclass succeeds once and leaves the base alone.
    EXPECT_TRUE(class_addMethod(h.derived, h.greet, makeIMP<std::string()>([](Object&) { return std::string("derived"); }),
                                method_getTypeEncoding(inherited)));
    EXPECT_FALSE(class_addMethod(h.derived, h.greet, makeIMP<std::string()>([](Object&) { return std::string("x"); }), ""));
    Object baseInstance(h.base);
    EXPECT_EQ(msgSend<std::string()>(instance, h.greet), "derived");
    EXPECT_EQ(msgSend<std::string()>(baseInstance, h.greet), "base");
    ASSERT_EQ(class_copyMethodList(h.derived).size(), 1u);
    // The encoding was copied from the inherited method, and the refused second add with an empty
    // encoding did not overwrite it.
    EXPECT_EQ(method_getTypeEncoding(class_copyMethodList(h.derived)[0]), "@@:");
}

TEST(ObjcRuntime, ClassMethodsLiveOnTheMetaclassAndAreInherited) {
    Hierarchy h("RTMeta");
    SEL make = sel_registerName("make");
    Class derivedMeta = object_getClass(h.derived);
    // One implementation serves both classes and tells them apart by the receiver: a class
    // object's isa is its metaclass, so sending to derived gives 2 and to base gives 1.
    EXPECT_TRUE(class_addMethod(object_getClass(h.base), make, makeIMP<int()>([derivedMeta](Object& self) {
                                    return self.isa() == derivedMeta ? 2 : 1;
                                }), "i@:"));
    // The method sits on the metaclass, so an instance lookup on the class does not see it.
    EXPECT_EQ(class_getInstanceMethod(h.base, make), nullptr);
    EXPECT_NE(class_getClassMethod(h.derived, make), nullptr);
    EXPECT_EQ(msgSend<int()>(*h.base, make), 1);
    EXPECT_EQ(msgSend<int()>(*h.derived, make), 2);
}

TEST(ObjcRuntime, ReplaceSetsOwnMethodsAndAddsInheritedOnes) {
    Hierarchy h("RTReplace");
    IMP original = method_getImplementation(class_getInstanceMethod(h.base, h.greet));
    IMP other = makeIMP<std::string()>([](Object&) { return std::string("other"); });

    EXPECT_EQ(class_replaceMethod(h.derived, h.greet, other, "@@:"), nullptr);  // added
    // Replacing an inherited method gave derived a slot of its own, leaving base's implementation
    // as it was.
    EXPECT_EQ(method_getImplementation(class_getInstanceMethod(h.base, h.greet)), original);
    IMP third = makeIMP<std::string()>([](Object&) { return std::string("third"); });
    EXPECT_EQ(class_replaceMethod(h.derived, h.greet, third, "@@:"), other);  // set
    // A null implementation is refused; the send below still reaches the third one.
    EXPECT_EQ(class_replaceMethod(h.derived, h.greet, nullptr, "@@:"), nullptr);
    Object instance(h.derived);
    EXPECT_EQ(msgSend<std::string()>(instance, h.greet), "third");
}

TEST(ObjcRuntime, SetAndExchangeImplementations) {
    Hierarchy h("RTExchange");
    class_addMethod(h.base, h.twice, makeIMP<int(int)>([](Object&, int n) { return 2 * n; }), "i@:i");
    SEL thrice = sel_registerName("thrice:");
    class_addMethod(h.base, thrice, makeIMP<int(int)>([](Object&, int n) { return 3 * n; }), "i@:i");
    Object o(h.base);

    // The selectors stay with their slots and only the implementations trade places, so "twice:"
    // now gives 3 * 5 = 15 and "thrice:" gives 2 * 5 = 10.
    method_exchangeImplementations(class_getInstanceMethod(h.base, h.twice), class_getInstanceMethod(h.base, thrice));
    EXPECT_EQ(msgSend<int(int)>(o, "twice:", 5), 15);
    EXPECT_EQ(msgSend<int(int)>(o, "thrice:", 5), 10);

    Method m = class_getInstanceMethod(h.base, h.twice);
    IMP before = method_getImplementation(m);
    // Null is refused and returns null, so the slot must still hold the earlier implementation.
    EXPECT_EQ(method_setImplementation(m, nullptr), nullptr);
    EXPECT_EQ(method_getImplementation(m), before);
    EXPECT_EQ(method_setImplementation(m, makeIMP<int(int)>([](Object&, int n) { return n + 1; })), before);
    EXPECT_EQ(msgSend<int(int)>(o, h.twice, 5), 6);
}

TEST(ObjcRuntime, BlockImplementationsCanBeQueriedAndReleased) {
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    IMP imp;
    {
        Block block = makeBlock<int()>([captured](Object&) { return *captured; });
        // Drops the test's own reference, leaving the block's capture as the only owner; otherwise
        // watch could not expire below.
        captured.reset();
        imp = imp_implementationWithBlock(block);
        EXPECT_EQ(imp_getBlock(imp), block);
    }
    Class c = objc_allocateClassPair(nullptr, unique("RTBlock"));
    class_addMethod(c, sel_registerName("value"), imp, imp->typeEncoding());
    Object o(c);
    EXPECT_EQ(msgSend<int()>(o, "value"), 7);

    EXPECT_TRUE(imp_removeBlock(imp));
    // Removing the block freed its captured value even though imp and the method slot still exist.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(imp_getBlock(imp));
    EXPECT_FALSE(imp_removeBlock(imp));
    EXPECT_EQ(expectFatal([&] { msgSend<int()>(o, "value"); }),
              "objc: called an implementation whose block was removed");

    // An implementation not made from a block has nothing to hand back or remove, though it
    // remains callable.
    IMP plain = makeIMP<void()>([](Object&) {});
    EXPECT_FALSE(imp_getBlock(plain));
    EXPECT_FALSE(imp_removeBlock(plain));
    EXPECT_EQ(imp_implementationWithBlock(Block{}), nullptr);
}

TEST(ObjcRuntime, MisuseStopsWithTheRuntimesMessages) {
    // The empty suffix gives fixed class names, so the messages below can be matched in full. When
    // the test repeats in one process the names are taken, allocation returns null, and the test
    // is skipped.
    Hierarchy h("RTMisuse", "");
    if (!h.base) GTEST_SKIP() << "names taken by an earlier repetition";
    Object o(h.derived);
    EXPECT_EQ(expectFatal([&] { msgSend<void()>(o, "missing"); }),
              "-[RTMisuseDerived missing]: unrecognized selector sent to instance");
    EXPECT_EQ(expectFatal([&] { msgSend<void()>(*h.base, "missing"); }),
              "+[RTMisuseBase missing]: unrecognized selector sent to class");
    // greet returns a string but is called as int(). Only part of the message is checked, since
    // the readable type names vary between standard libraries.
    EXPECT_NE(expectFatal([&] { msgSend<int()>(o, h.greet); }).find("called as"), std::string::npos);
    EXPECT_EQ(expectFatal([&] { callIMP<void()>(nullptr, o); }), "objc: called a null implementation");
}

TEST(ObjcRuntime, TypeEncodingFollowsTheSignature) {
    // The return type comes first, then the receiver and selector as "@:", then the arguments: int
    // is i, double d, an object pointer @ and bool B.
    EXPECT_EQ(makeIMP<void(int, double, Object*, bool)>([](Object&, int, double, Object*, bool) {})->typeEncoding(),
              "v@:id@B");
    EXPECT_EQ(makeIMP<long(const char*)>([](Object&, const char*) { return 0L; })->typeEncoding(), "q@:*");
}
