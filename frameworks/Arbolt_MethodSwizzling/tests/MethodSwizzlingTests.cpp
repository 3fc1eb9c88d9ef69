/*
 * Tests replacing, adding and restoring method implementations on runtime classes made for each
 * test. Each test starts with a base class that has two methods and a derived class that has none,
 * changes one of them, then sends messages to see which class the change reached. The
 * implementation answered by a swizzle serves twice: a wrapping block calls it, and a restore puts
 * it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Arbolt_MethodSwizzling/MethodSwizzling.hpp"

using namespace platform::objc;
using arbolt::restoreOriginalIMPAgainstBlock;
using arbolt::swizzleClassMethodWithBlock;
using arbolt::swizzleMethodWithBlock;
using arbolt::swizzleMethodWithIMP;
using arbolt::swizzleOrAddMethodWithBlock;
using arbolt::swizzleOrAddMethodWithIMP;

namespace {

using Text = std::string();

// A two-level hierarchy whose base defines "name" (instance) and "kind"
// (class method); names are unique per fixture since classes live for the
// process.
class Swizzling : public ::testing::Test {
protected:
    void SetUp() override {
        // Static because googletest builds a new fixture object for each test while the classes
        // stay registered. The first test gets Swz1Base and Swz1Derived, the next one Swz2Base and
        // Swz2Derived.
        static int counter = 0;
        std::string prefix = "Swz" + std::to_string(++counter);
        base = objc_allocateClassPair(nullptr, prefix + "Base");
        derived = objc_allocateClassPair(base, prefix + "Derived");
        baseIMP = makeIMP<Text>([](Object&) { return std::string("base"); });
        // Only the base gets methods, so the derived class reaches both selectors by inheritance,
        // and absent is defined on neither.
        class_addMethod(base, name, baseIMP, "@@:");
        class_addMethod(object_getClass(base), kind, makeIMP<Text>([](Object&) { return std::string("base kind"); }), "@@:");
    }

    static Block wrapping(std::function<std::string(Object&)> f) { return makeBlock<Text>(std::move(f)); }
    // Sends the message to a new instance, so the lookup starts at cls and climbs to its
    // superclass.
    std::string call(Class cls, SEL sel) {
        Object o(cls);
        return msgSend<Text>(o, sel);
    }

    Class base = nullptr;
    Class derived = nullptr;
    IMP baseIMP;
    SEL name = sel_registerName("name");
    SEL kind = sel_registerName("kind");
    SEL absent = sel_registerName("absent");
};

}  // namespace

TEST_F(Swizzling, ReplacingAnInheritedMethodOverridesItAndAnswersTheSuperclasssCode) {
    IMP previous;
    // The block captures previous by reference because it is assigned only once the swizzle
    // returns; a copy would hold the unset value. The variable must therefore outlive each call
    // through the block.
    previous = swizzleMethodWithBlock(derived, name, wrapping([&](Object& self) {
                                          return "derived+" + callIMP<Text>(previous, self);
                                      }));
    EXPECT_EQ(previous, baseIMP);
    EXPECT_EQ(call(derived, name), "derived+base");
    // The override was added to the derived class, whose own list now holds one method, so the
    // base still runs its old code.
    EXPECT_EQ(call(base, name), "base");
    EXPECT_EQ(class_copyMethodList(derived).size(), 1u);
}

TEST_F(Swizzling, ReplacingAnOwnMethodAnswersItsFormerImplementation) {
    IMP first = swizzleMethodWithIMP(base, name, makeIMP<Text>([](Object&) { return std::string("one"); }));
    EXPECT_EQ(first, baseIMP);
    IMP second;
    second = swizzleMethodWithBlock(base, name, wrapping([&](Object& self) { return "two+" + callIMP<Text>(second, self); }));
    EXPECT_EQ(call(base, name), "two+one");
    // The derived class has no method of its own here, so it follows the base through both
    // replacements.
    EXPECT_EQ(call(derived, name), "two+one");
}

TEST_F(Swizzling, OnlyTheOrAddFormsAddAMethodNoClassDefines) {
    EXPECT_EQ(swizzleMethodWithBlock(derived, absent, wrapping([](Object&) { return std::string("x"); })), nullptr);
    EXPECT_EQ(swizzleMethodWithIMP(derived, absent, makeIMP<Text>([](Object&) { return std::string("x"); })), nullptr);
    // A refused replacement must leave nothing behind: the selector still finds no method.
    EXPECT_FALSE(class_respondsToSelector(derived, absent));

    EXPECT_EQ(swizzleOrAddMethodWithBlock(derived, absent, wrapping([](Object&) { return std::string("added"); })), nullptr);
    EXPECT_EQ(call(derived, absent), "added");
    // The method was added to the derived class alone and does not reach its superclass.
    EXPECT_FALSE(class_respondsToSelector(base, absent));

    // Once it exists, the or-add form replaces and answers what was there.
    IMP added = method_getImplementation(class_getInstanceMethod(derived, absent));
    EXPECT_EQ(swizzleOrAddMethodWithIMP(derived, absent, makeIMP<Text>([](Object&) { return std::string("again"); })), added);
    EXPECT_EQ(call(derived, absent), "again");
}

TEST_F(Swizzling, OrAddOverridesAnInheritedMethodAndAnswersIt) {
    // The method exists in the chain, so the or-add form answers the inherited code instead of
    // null.
    EXPECT_EQ(swizzleOrAddMethodWithBlock(derived, name, wrapping([](Object&) { return std::string("own"); })), baseIMP);
    EXPECT_EQ(call(derived, name), "own");
    EXPECT_EQ(call(base, name), "base");
}

TEST_F(Swizzling, NullReplacementsAnswerNullAndChangeNothing) {
    EXPECT_EQ(swizzleMethodWithBlock(derived, name, Block{}), nullptr);
    EXPECT_EQ(swizzleClassMethodWithBlock(derived, kind, Block{}), nullptr);
    EXPECT_EQ(swizzleMethodWithIMP(derived, name, nullptr), nullptr);
    EXPECT_EQ(swizzleOrAddMethodWithBlock(derived, absent, Block{}), nullptr);
    EXPECT_EQ(swizzleOrAddMethodWithIMP(derived, absent, nullptr), nullptr);
    // Both lists are checked because instance methods would land on the class and class methods on
    // its metaclass.
    EXPECT_TRUE(class_copyMethodList(derived).empty());
    EXPECT_TRUE(class_copyMethodList(object_getClass(derived)).empty());
    EXPECT_FALSE(class_respondsToSelector(derived, absent));
}

TEST_F(Swizzling, ClassMethodsAreReplacedOnTheMetaclass) {
    IMP previous;
    previous = swizzleClassMethodWithBlock(derived, kind, wrapping([&](Object& self) {
                                               return "derived kind+" + callIMP<Text>(previous, self);
                                           }));
    ASSERT_NE(previous, nullptr);
    // The class object is the receiver, so the lookup starts in the metaclass of derived, finds
    // the new block there, and the block then calls the inherited code.
    EXPECT_EQ(msgSend<Text>(*derived, kind), "derived kind+base kind");
    EXPECT_EQ(msgSend<Text>(*base, kind), "base kind");
    EXPECT_EQ(class_getInstanceMethod(derived, kind), nullptr);
    EXPECT_EQ(swizzleClassMethodWithBlock(derived, absent, wrapping([](Object&) { return std::string(); })), nullptr);
}

TEST_F(Swizzling, RestoringABlockSwizzlePutsTheOldCodeBackAndFreesTheBlock) {
    // The token is held by the block's capture, so the weak pointer tells when the block has been
    // freed.
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    IMP previous = swizzleMethodWithBlock(base, name, wrapping([token](Object&) { return std::string("patched"); }));
    // Drops the test's own reference, leaving the installed block to keep the integer alive.
    token.reset();
    // Must be read before the restore, since afterwards the slot holds the old implementation
    // again.
    IMP patched = method_getImplementation(class_getInstanceMethod(base, name));
    EXPECT_FALSE(watch.expired());

    restoreOriginalIMPAgainstBlock(base, name, previous);
    EXPECT_EQ(call(base, name), "base");
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(imp_getBlock(patched));
}

TEST_F(Swizzling, RestoringAnIMPSwizzleOnlyPutsTheOldOneBack) {
    IMP replacement = makeIMP<Text>([](Object&) { return std::string("imp"); });
    IMP previous = swizzleMethodWithIMP(base, name, replacement);
    restoreOriginalIMPAgainstBlock(base, name, previous);
    EXPECT_EQ(call(base, name), "base");
    // The replacement was handed in ready-made, and it must stay callable after being taken out of
    // the slot.
    Object o(base);
    EXPECT_EQ(callIMP<Text>(replacement, o), "imp");
}

TEST_F(Swizzling, RestoringOnASubclassAddsTheMethodThereAndKeepsTheSuperclassBlock) {
    swizzleMethodWithBlock(base, name, wrapping([](Object&) { return std::string("patched"); }));
    // The method found for derived is the one in the base's slot. The restore adds baseIMP to
    // derived and, because the patched slot is not derived's own, leaves the block in place.
    restoreOriginalIMPAgainstBlock(derived, name, baseIMP);
    EXPECT_EQ(call(derived, name), "base");
    EXPECT_EQ(call(base, name), "patched");  // still callable: its block was not released

    restoreOriginalIMPAgainstBlock(derived, absent, baseIMP);  // no such method: nothing happens
    EXPECT_FALSE(class_respondsToSelector(derived, absent));
}
