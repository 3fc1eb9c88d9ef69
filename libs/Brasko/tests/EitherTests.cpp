/*
 * Exercises a two-sided value type and its JSON form. A value is built as left or right, and the
 * side is part of its identity. Encoding writes an object with one member named after the side;
 * decoding tries left first and then right. When neither side can be read, the decoder reports a
 * missing left key at the position of the value itself.
 */
#include <gtest/gtest.h>

#include "Brasko/Either.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using brasko::Either;
using platform::DecodingError;

namespace {

using IntOrText = Either<int, std::string>;

TEST(Either, AccessorsAndEquality) {
    auto l = IntOrText::left(3);
    auto r = IntOrText::right("x");
    EXPECT_TRUE(l.isLeft());
    EXPECT_FALSE(l.isRight());
    EXPECT_EQ(l.leftValue(), 3);
    // Asking for the side that is not held gives an empty optional and does not fail.
    EXPECT_FALSE(l.rightValue());
    EXPECT_EQ(r.rightValue(), "x");
    EXPECT_EQ(l, IntOrText::left(3));
    EXPECT_NE(l, IntOrText::left(4));
    EXPECT_NE(l, r);
    // The same type on both sides still keeps the sides apart.
    EXPECT_NE((Either<int, int>::left(1)), (Either<int, int>::right(1)));
}

TEST(Either, CodingKeys) {
    using Keys = IntOrText::CodingKeys;
    EXPECT_EQ(Keys::fromStringValue("left"), Keys::left);
    EXPECT_EQ(Keys::fromStringValue("right"), Keys::right);
    EXPECT_FALSE(Keys::fromStringValue("Left"));
    // The keys exist as strings only, so there is no integer form in either direction.
    EXPECT_FALSE(Keys::fromIntValue(0));
    EXPECT_FALSE(Keys::intValue(Keys::left));
}

TEST(Either, EncodesOneKeyedMember) {
    platform::JSONEncoder e;
    EXPECT_EQ(e.encodeToString(IntOrText::left(3)), R"({"left":3})");
    EXPECT_EQ(e.encodeToString(IntOrText::right("x")), R"({"right":"x"})");
}

TEST(Either, DecodesLeftFirstThenRight) {
    platform::JSONDecoder d;
    EXPECT_EQ(d.decode<IntOrText>(R"({"left":3})"), IntOrText::left(3));
    EXPECT_EQ(d.decode<IntOrText>(R"({"right":"x"})"), IntOrText::right("x"));
    // Both members would decode here, and left wins because it is tried first.
    EXPECT_EQ(d.decode<IntOrText>(R"({"left":1,"right":"x"})"), IntOrText::left(1));
    // A left that does not decode falls through to right.
    EXPECT_EQ(d.decode<IntOrText>(R"({"left":"nope","right":"x"})"), IntOrText::right("x"));
    // A null cannot be read as a plain int, so this left counts as unreadable and right is used.
    EXPECT_EQ(d.decode<IntOrText>(R"({"left":null,"right":"x"})"), IntOrText::right("x"));
    // An optional alternative whose member is null decodes as that alternative.
    using Maybe = Either<std::optional<int>, std::string>;
    EXPECT_EQ(d.decode<Maybe>(R"({"left":null})"), Maybe::left(std::nullopt));
}

TEST(Either, NeitherSideGivesKeyNotFoundForLeft) {
    // Three ways to have neither side: no members at all, only an unrelated member, and both
    // members present but each of the wrong type.
    for (const char* json : {R"({})", R"({"other":1})", R"({"left":"a","right":2})"}) {
        try {
            // Wrapping the object in an array gives the value a coding path. The expected Index 0
            // then shows that the path ends at the value and does not include the key left.
            platform::JSONDecoder().decode<std::vector<IntOrText>>(std::string("[") + json + "]");
            ADD_FAILURE() << json;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound) << json;
            EXPECT_EQ(e.key()->stringValue, "left");
            EXPECT_EQ(platform::codingPathString(e.codingPath()), "Index 0");
            EXPECT_EQ(e.debugDescriptionText(), "Neither left nor right could be found");
            // The errors from the attempts on left and right are not passed on as the cause.
            EXPECT_FALSE(e.context().underlyingError);
        }
    }
    // Not an object at all: the container's own error, unchanged.
    try {
        // An array cannot provide a keyed container, so decoding fails before either side is
        // tried.
        platform::JSONDecoder().decode<IntOrText>("[1]");
        FAIL() << "no error";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
    }
}

}  // namespace
