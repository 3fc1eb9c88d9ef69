/*
 * Exercises equality between values that are known only through a shared base class. Small local
 * types override isEqual, which receives the other operand wrapped as AnyValue and unwraps it with
 * as to test for its own type. The tests climb from single values to shared pointers, then to
 * vectors and maps of those pointers compared with equals and notEquals. They end with standard
 * containers of concrete types, which are compared with plain == and !=.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <unordered_map>

#include "Brasko/CustomEquatable.hpp"

using brasko::AnyValue;
using brasko::CustomEquatable;
using brasko::equals;
using brasko::notEquals;

namespace {

struct Meters : CustomEquatable {
    explicit Meters(double v) : value(v) {}
    double value;
    bool isEqual(const AnyValue& other) const override {
        // as gives a null pointer when the operand holds another type, so comparing Meters with a
        // Label falls through to false.
        if (auto* m = other.as<Meters>()) return m->value == value;
        return false;
    }
};

struct Label : CustomEquatable {
    explicit Label(std::string t) : text(std::move(t)) {}
    std::string text;
    bool isEqual(const AnyValue& other) const override {
        auto* l = other.as<Label>();
        return l && l->text == text;
    }
};

// Equal to everything: shows that only the left operand decides.
struct Anything : CustomEquatable {
    bool isEqual(const AnyValue&) const override { return true; }
};

// Counts how often it is asked, to show the walk stops at the first difference.
struct Counted : CustomEquatable {
    Counted(int v, int* c) : value(v), calls(c) {}
    int value;
    int* calls;
    bool isEqual(const AnyValue& other) const override {
        ++*calls;
        auto* o = other.as<Counted>();
        return o && o->value == value;
    }
};

using Ptr = std::shared_ptr<const CustomEquatable>;

TEST(CustomEquatable, ValuesTypedOnlyAsCustomEquatable) {
    Meters a(1), b(1), c(2);
    Label l("1");
    // The base reference hides the concrete type from the compiler, so the result has to come from
    // the virtual isEqual.
    const CustomEquatable& x = a;
    EXPECT_TRUE(x == b);
    EXPECT_FALSE(x != b);
    EXPECT_TRUE(x != c);
    EXPECT_TRUE(x != l);
    Anything any;
    EXPECT_TRUE(static_cast<const CustomEquatable&>(any) == a);
    EXPECT_FALSE(static_cast<const CustomEquatable&>(a) == any);  // asymmetric by design
}

TEST(CustomEquatable, OptionalsArraysAndDictionaries) {
    Ptr none;
    Ptr one = std::make_shared<Meters>(1);
    // Two null pointers are equal, while null against a value is unequal whichever side it stands
    // on.
    EXPECT_TRUE(equals(none, Ptr()));
    EXPECT_FALSE(equals(none, one));
    EXPECT_FALSE(equals(one, none));
    EXPECT_TRUE(equals(one, Ptr(std::make_shared<Meters>(1))));

    std::vector<Ptr> mixed{std::make_shared<Meters>(1), std::make_shared<Label>("a"), nullptr};
    std::vector<Ptr> same{std::make_shared<Meters>(1), std::make_shared<Label>("a"), nullptr};
    std::vector<Ptr> other{std::make_shared<Meters>(1), std::make_shared<Label>("b"), nullptr};
    EXPECT_TRUE(equals(mixed, same));
    EXPECT_TRUE(notEquals(mixed, other));
    // The shortened copy lacks only the trailing null. Three elements against two is unequal, so a
    // missing element does not pass for a null one.
    EXPECT_FALSE(equals(mixed, std::vector<Ptr>(mixed.begin(), mixed.end() - 1)));

    int calls = 0;
    std::vector<Ptr> left{std::make_shared<Counted>(1, &calls), std::make_shared<Counted>(2, &calls),
                          std::make_shared<Counted>(3, &calls)};
    std::vector<Ptr> right{std::make_shared<Counted>(1, &calls), std::make_shared<Counted>(9, &calls),
                           std::make_shared<Counted>(3, &calls)};
    EXPECT_FALSE(equals(left, right));
    // Both vectors share the counter. The pair 1 and 1 costs one call, the pair 2 and 9 the
    // second, and the third pair is not reached. Two calls for two pairs also means one operand is
    // asked per pair.
    EXPECT_EQ(calls, 2);

    std::map<std::string, Ptr> m1{{"a", std::make_shared<Meters>(1)}, {"b", std::make_shared<Label>("x")}};
    std::map<std::string, Ptr> m2{{"b", std::make_shared<Label>("x")}, {"a", std::make_shared<Meters>(1)}};
    std::map<std::string, Ptr> m3{{"a", std::make_shared<Meters>(1)}, {"c", std::make_shared<Label>("x")}};
    EXPECT_TRUE(equals(m1, m2));
    // m3 has the size and values of m1 but the key c in place of b, so keys must match as well.
    EXPECT_FALSE(equals(m1, m3));
    // u1 and u2 hold separate objects of value 1, so their equality cannot come from comparing
    // addresses.
    std::unordered_map<int, Ptr> u1{{1, one}}, u2{{1, std::make_shared<Meters>(1)}}, u3{{1, std::make_shared<Meters>(2)}};
    EXPECT_TRUE(equals(u1, u2));
    EXPECT_TRUE(notEquals(u1, u3));
}

TEST(CustomEquatable, ConcreteTypesUseTheStandardContainers) {
    std::vector<Meters> a{Meters(1), Meters(2)};
    std::vector<Meters> b{Meters(1), Meters(2)};
    std::vector<Meters> c{Meters(1), Meters(3)};
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    std::optional<Meters> none, one = Meters(1);
    // An empty optional differs from a filled one before any value is compared.
    EXPECT_TRUE(none != one);
    EXPECT_TRUE(one == std::optional<Meters>(Meters(1)));
    std::unordered_map<std::string, Label> d1{{"k", Label("v")}}, d2{{"k", Label("v")}}, d3{{"k", Label("w")}};
    EXPECT_TRUE(d1 == d2);
    EXPECT_TRUE(d1 != d3);
}

}  // namespace
