/*
 * Checks that AnyEncodable is invisible in the output: a wrapped value gives the same JSON as the
 * bare one, wrapping again adds no layer, and encoder settings still apply. Further tests cover
 * its value semantics in containers and the path of an encoding error out of the wrapper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Brasko/AnyEncodable.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using brasko::AnyEncodable;
using platform::JSONEncoder;

namespace {

// The double member is there so that a test can store NaN, which JSON can't express, and provoke
// an error at a known key.
struct Point {
    int x = 0;
    double y = 0;
    void encode(platform::Encoder& e) const {
        auto c = e.container();
        c.encode("x", x);
        c.encode("y", y);
    }
};

std::string json(const AnyEncodable& v, JSONEncoder encoder = JSONEncoder()) { return encoder.encodeToString(v); }

TEST(AnyEncodable, EncodesExactlyLikeTheWrappedValue) {
    Point p{1, 2.5};
    AnyEncodable once(p);
    AnyEncodable twice(once);
    AnyEncodable erased = AnyEncodable(AnyEncodable(p));
    EXPECT_EQ(json(once), JSONEncoder().encodeToString(p));
    EXPECT_EQ(json(twice), json(once));
    EXPECT_EQ(json(erased), json(once));
    ASSERT_NE(erased.encodable<Point>(), nullptr);  // the wrapped value, not a wrapper
    EXPECT_EQ(erased.encodable<AnyEncodable>(), nullptr);

    EXPECT_EQ(json(AnyEncodable(std::vector<int>{1, 2})), "[1,2]");
    EXPECT_EQ(json(AnyEncodable(std::map<std::string, int>{{"k", 1}})), R"({"k":1})");
    EXPECT_EQ(json(AnyEncodable(std::optional<int>())), "null");

    JSONEncoder sorted;
    sorted.outputFormatting = JSONEncoder::OutputFormatting::sortedKeys;
    // The keys are encoded with zeta first, so the expected text proves both the sorting and the
    // conversion to snake case.
    sorted.keyEncodingStrategy = platform::KeyEncodingStrategy::convertToSnakeCase();
    struct Camel {
        void encode(platform::Encoder& e) const {
            auto c = e.container();
            c.encode("zetaValue", 1);
            c.encode("alphaValue", 2);
        }
    };
    EXPECT_EQ(json(AnyEncodable(Camel{}), sorted), R"({"alpha_value":2,"zeta_value":1})");
}

TEST(AnyEncodable, HoldsACopyAndFitsInCollections) {
    std::vector<int> values{1};
    AnyEncodable held(values);
    // Comes after the wrapping, so [1] in the results below shows that the wrapper kept its own
    // vector.
    values.push_back(2);
    std::vector<AnyEncodable> list{AnyEncodable(1), AnyEncodable(std::string("a")), held};
    std::optional<AnyEncodable> body = held;
    EXPECT_EQ(JSONEncoder().encodeToString(list), R"([1,"a",[1]])");
    AnyEncodable copy = list[2];
    // Replaces the list's element only; the copy taken on the line above must still encode as [1].
    list[2] = AnyEncodable(3);
    EXPECT_EQ(json(copy), "[1]");
    EXPECT_EQ(json(*body), "[1]");
}

TEST(AnyEncodable, ErrorsOfTheWrappedValueReachTheCaller) {
    AnyEncodable bad(Point{1, NAN});
    try {
        JSONEncoder().encode(bad);
        FAIL() << "no error";
    } catch (const platform::EncodingError& e) {
        // The path holds just the key inside Point, so the wrapper adds no element of its own.
        EXPECT_EQ(platform::codingPathString(e.codingPath()), "y");
    }
}

}  // namespace
