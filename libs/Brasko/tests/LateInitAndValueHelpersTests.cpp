/*
 * Checks Brasko's value wrappers and helpers through their visible results: holders that start
 * unset, helpers for optionals, expected values and sets, copy-based updating, and a weak
 * reference. Where a misuse ends in a fatal stop, the test passes the offending call to
 * stopMessage as a closure and compares the text it gives back. Profile takes two holders to JSON
 * and back, which ties the unset state to null. Each test builds its own objects, so none depends
 * on another having run.
 */
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Brasko/LateInit.hpp"
#include "Brasko/Updatable.hpp"
#include "Brasko/ValueHelpers.hpp"
#include "Brasko/WeakReference.hpp"
#include "platform/testing/FatalStop.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace brasko {
namespace {

struct Collaborator {
    int id = 0;
    friend bool operator==(const Collaborator&, const Collaborator&) = default;
};

TEST(LateInit, UnsetHolderStopsOnReadWithTheTypeName) {
    LateInit<std::string> text;
    EXPECT_FALSE(text.isSet());
    EXPECT_TRUE(text.isNotSet());
    EXPECT_EQ(platform::test::stopMessage([&] { (void)text.wrappedValue(); }),
              "Trying to access String before setting it.");
    // modify hands the closure the current value, so on an unset holder it stops as a read does
    // and does not start from an empty string.
    EXPECT_EQ(platform::test::stopMessage([&] { text.modify([](std::string& s) { s += "x"; }); }),
              "Trying to access String before setting it.");

    const LateInit<Collaborator> collaborator;
    EXPECT_EQ(platform::test::stopMessage([&] { (void)collaborator.wrappedValue(); }),
              "Trying to access Collaborator before setting it.");
    // The message calls std::int64_t Int and std::string String, so these texts depend on a name
    // mapping and not on the C++ spelling.
    const LateInit<std::int64_t> count;
    EXPECT_EQ(platform::test::stopMessage([&] { (void)count.wrappedValue(); }),
              "Trying to access Int before setting it.");
}

TEST(LateInit, WritesSetTheHolder) {
    LateInit<std::vector<int>> values;
    values = std::vector<int>{1};
    EXPECT_TRUE(values.isSet());
    // wrappedValue() gives a mutable reference here, so push_back changes the stored vector: {1}
    // becomes {1, 2}, and modify then makes it {1, 2, 3}.
    values.wrappedValue().push_back(2);
    values.modify([](std::vector<int>& v) { v.push_back(3); });
    EXPECT_EQ(values.wrappedValue(), (std::vector<int>{1, 2, 3}));

    const LateInit<std::string> literal = "ready";
    EXPECT_TRUE(literal.isSet());
    EXPECT_EQ(literal.wrappedValue(), "ready");
}

TEST(LateInit, Equality) {
    EXPECT_EQ(LateInit<int>(), LateInit<int>());
    // Unset is a state of its own: a holder set to 0 differs from one that was not set, although 0
    // is the default int.
    EXPECT_NE(LateInit<int>(), LateInit<int>(0));
    EXPECT_EQ(LateInit<int>(4), LateInit<int>(4));
    EXPECT_NE(LateInit<int>(4), LateInit<int>(5));
}

struct Profile {
    LateInit<std::string> name;
    LateInit<std::int64_t> age;
    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        // The holder is passed whole. Encoding name.wrappedValue() would stop on an unset holder,
        // where this writes null.
        c.encode("name", name);
        c.encode("age", age);
    }
    static Profile decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        // The braces fill the members in declaration order, so the decode calls must stay in the
        // order name, age.
        return {c.decode<LateInit<std::string>>("name"), c.decode<LateInit<std::int64_t>>("age")};
    }
};

TEST(LateInit, CodedAsASingleValue) {
    Profile profile;
    profile.name = "Ann";
    const std::string json = platform::JSONEncoder{}.encodeToString(profile);
    EXPECT_EQ(json, R"({"name":"Ann","age":null})");

    const auto decoded = platform::JSONDecoder{}.decode<Profile>(json);
    EXPECT_EQ(decoded.name, profile.name);
    EXPECT_TRUE(decoded.name.isSet());
    EXPECT_FALSE(decoded.age.isSet());  // null decodes to an unset holder, not an error

    // The same rule holds inside an array: the {} element is an unset holder and becomes null.
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(std::vector<LateInit<int>>{LateInit<int>(3), {}}),
              "[3,null]");
    // Null stands for unset, but a present value of the wrong type, here 5 for a string, is still
    // an error.
    EXPECT_THROW(platform::JSONDecoder{}.decode<Profile>(R"({"name":5,"age":1})"),
                 platform::DecodingError);
}

TEST(OptionalHelpers, NilChecksFilterAndUnwrap) {
    EXPECT_TRUE(isNil(std::optional<int>()));
    // Presence counts, not the value: an optional holding 0 is not nil.
    EXPECT_TRUE(isNotNil(std::optional<int>(0)));

    // Counts predicate calls, to show that filter does not run the predicate on an absent value.
    int calls = 0;
    const auto even = [&calls](int v) {
        ++calls;
        return v % 2 == 0;
    };
    EXPECT_EQ(filter(std::optional<int>(), even), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(filter(std::optional<int>(4), even), 4);
    EXPECT_EQ(filter(std::optional<int>(3), even), std::nullopt);
    // An exception from the predicate leaves filter unchanged and is not turned into an absent
    // result.
    EXPECT_THROW(filter(std::optional<int>(3), [](int) -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);

    // The fallback would stop the program if it ran, so getting 8 back proves that it is called
    // just for an absent value.
    EXPECT_EQ(unwrapOrElse(std::optional<int>(8), [] { platform::fatalError("unused"); }), 8);
    EXPECT_EQ(platform::test::stopMessage([] {
                  unwrapOrElse(std::optional<int>(), [] { platform::fatalError("missing token"); });
              }),
              "missing token");
    // A fallback that returns leaves unwrapOrElse with nothing to give back, so it stops with its
    // own message.
    EXPECT_EQ(platform::test::stopMessage([] { unwrapOrElse(std::optional<int>(), [] {}); }),
              "unwrapOrElse: the closure for an absent value returned");
}

enum class Failure { network, empty };

TEST(ResultHelpers, CasesAndUnwrappedOrFailure) {
    const std::expected<int, Failure> success = 3;
    const std::expected<int, Failure> failure = std::unexpected(Failure::network);
    EXPECT_EQ(successValue(success), 3);
    EXPECT_EQ(failureValue(success), std::nullopt);
    EXPECT_EQ(successValue(failure), std::nullopt);
    EXPECT_EQ(failureValue(failure), Failure::network);
    EXPECT_TRUE(isSuccess(success));
    EXPECT_TRUE(isFailure(failure));

    using Maybe = std::expected<std::optional<int>, Failure>;
    // Three inputs, three outcomes: a present 5 comes out as 5, a success holding nothing becomes
    // the supplied failure, and an existing failure stays network and is not replaced by empty.
    EXPECT_EQ(unwrappedOrFailure(Maybe(std::optional<int>(5)), Failure::empty).value(), 5);
    EXPECT_EQ(unwrappedOrFailure(Maybe(std::nullopt), Failure::empty).error(), Failure::empty);
    EXPECT_EQ(unwrappedOrFailure(Maybe(std::unexpected(Failure::network)), Failure::empty).error(),
              Failure::network);
}

TEST(SetHelpers, MapToSetCollapsesEqualResults) {
    const std::unordered_set<int> values{1, 2, 3};
    // 1, 2 and 3 all map to "same", so three inputs leave one element; the result can be smaller
    // than the source.
    EXPECT_EQ(mapToSet(values, [](int) { return std::string("same"); }),
              (std::unordered_set<std::string>{"same"}));
    EXPECT_EQ(mapToSet(values, [](int v) { return v * 2; }), (std::unordered_set<int>{2, 4, 6}));
    EXPECT_THROW(mapToSet(values, [](int) -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

// Passing itself to the base lets updating hand its closure a Point and return a Point, with no
// cast at the call.
struct Point : Updatable<Point> {
    int x = 0;
    int y = 0;
};

// A type that replaces `updating`: `update` must go through it.
struct Audited : Updatable<Audited> {
    int value = 0;
    int revisions = 0;
    // Hides the base's updating by name. The revision is added after the change has run, so a
    // change that writes revisions itself is still counted on top.
    template <class Change>
    Audited updating(Change change) const {
        Audited copy = *this;
        change(copy);
        ++copy.revisions;
        return copy;
    }
};

TEST(Updatable, UpdatingCopiesAndUpdateUsesTheTypesOwnUpdating) {
    // Const, so the test also fails to compile if updating needs a mutable object.
    const Point origin;
    const Point moved = origin.updating([](Point& p) { p.x = 3; });
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(moved.x, 3);
    Point p;
    p.update([](Point& q) { q.y = 4; });
    EXPECT_EQ(p.y, 4);

    Audited audited;
    audited.update([](Audited& a) { a.value = 9; });
    EXPECT_EQ(audited.value, 9);
    // The base's own updating would leave revisions at 0; 1 shows that update went through
    // Audited's version exactly once.
    EXPECT_EQ(audited.revisions, 1);
}

TEST(WeakReference, ReadsAbsentOnceTheObjectIsGone) {
    auto object = std::make_shared<int>(42);
    WeakReference<int> reference(object);
    ASSERT_TRUE(reference.value());
    EXPECT_EQ(*reference.value(), 42);

    // A second owner: the int outlives object.reset() and dies at held.reset(), after which the
    // reference reads null.
    auto held = reference.value();
    object.reset();
    EXPECT_EQ(*held, 42);  // the read keeps it alive
    held.reset();
    EXPECT_EQ(reference.value(), nullptr);

    auto other = std::make_shared<int>(7);
    reference.setValue(other);
    EXPECT_EQ(*reference.value(), 7);
    // Setting null clears the reference even though other still keeps the 7 alive.
    reference.setValue(nullptr);
    EXPECT_EQ(reference.value(), nullptr);
}

}  // namespace
}  // namespace brasko
