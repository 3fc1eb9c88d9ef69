/*
 * Checks the text that JSONEncoder writes for models, plain values, collections and maps, and the
 * errors it raises for values JSON cannot hold. Output is mostly compared as exact text, so member
 * order, spacing, slash escaping and number format are all pinned. Small local types with an
 * encode method drive the encoder's containers directly, in sequences the shared models do not
 * produce. Values that cannot be encoded end in EncodingError, while wrong use of the containers
 * ends in FatalError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CodingTestModels.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using namespace platform;
using codingtest::Address;
using codingtest::Fruit;
using codingtest::Person;

namespace {

// Covers several cases at once: no score, one address without a city and one with, and a slash in
// the street to show escaping.
Person samplePerson() {
    return Person{"Ann", 42, std::nullopt, true, {Address{"Main St/1", std::nullopt}, Address{"Elm", "Oslo"}}, Fruit::pear};
}

TEST(JSONEncoder, DefaultIsCompactInEncodeOrderWithAbsentOptionalsOmitted) {
    // Neither score nor the first address's city appears, not even as null, and the slash is
    // written as \/.
    EXPECT_EQ(JSONEncoder().encodeToString(samplePerson()),
              R"({"firstName":"Ann","age":42,"isActive":true,)"
              R"("addresses":[{"street":"Main St\/1"},{"street":"Elm","city":"Oslo"}],"favouriteFruit":"pear"})");
}

TEST(JSONEncoder, PrettySortedSnakeCaseGolden) {
    JSONEncoder encoder;
    // The flags combine with |. Sorting puts "addresses" first although firstName is encoded
    // first, and the slash now stays bare.
    encoder.outputFormatting = JSONEncoder::OutputFormatting::prettyPrinted | JSONEncoder::OutputFormatting::sortedKeys |
                               JSONEncoder::OutputFormatting::withoutEscapingSlashes;
    encoder.keyEncodingStrategy = KeyEncodingStrategy::convertToSnakeCase();
    Person p = samplePerson();
    // Score is a double, so 2 is written as 2.0, while the integer age stays 42. Cutting the list
    // to one address keeps the expected text short.
    p.score = 2;
    p.addresses.resize(1);
    EXPECT_EQ(encoder.encodeToString(p),
              "{\n"
              "  \"addresses\" : [\n"
              "    {\n"
              "      \"street\" : \"Main St/1\"\n"
              "    }\n"
              "  ],\n"
              "  \"age\" : 42,\n"
              "  \"favourite_fruit\" : \"pear\",\n"
              "  \"first_name\" : \"Ann\",\n"
              "  \"is_active\" : true,\n"
              "  \"score\" : 2.0\n"
              "}");
}

TEST(JSONEncoder, SnakeCaseConversionTable) {
    // A run of capitals counts as one word, and its last capital starts the next word when a
    // lower-case letter follows: myURLValue gives my_url_value. A digit stays with the word before
    // it, as in value2_go.
    const std::pair<const char*, const char*> cases[] = {
        {"createdAt", "created_at"}, {"myURLValue", "my_url_value"}, {"URL", "u_rl"},  // the first character is taken as lower case, as on the platform
        {"a", "a"},                  {"userID", "user_id"},          {"already_snake", "already_snake"},
        {"value2Go", "value2_go"},   {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(convertToSnakeCase(in), out) << in;
    // Underscores at either end are kept, and those between words disappear even when doubled, so
    // a__b gives aB. A name of underscores alone is returned unchanged.
    const std::pair<const char*, const char*> back[] = {
        {"created_at", "createdAt"}, {"_private_key_", "_privateKey_"}, {"url", "url"},
        {"MY_VALUE", "myValue"},     {"a__b", "aB"},                    {"___", "___"},
    };
    for (auto [in, out] : back) EXPECT_EQ(convertFromSnakeCase(in), out) << in;
}

TEST(JSONEncoder, DatesAndDataFollowTheStrategies) {
    struct Stamp {
        Date date;
        Data bytes;
        void encode(Encoder& e) const {
            auto c = e.container();
            c.encode("date", date);
            c.encode("bytes", bytes);
        }
    };
    // This instant is 636527167 seconds after the start of 2001, the number the default strategy
    // writes below.
    Stamp s{Date::withTimeIntervalSince1970(1614834367.0), Data{0x01, 0xFF, 0x10}};
    JSONEncoder encoder;
    EXPECT_EQ(encoder.encodeToString(s), R"({"date":636527167.0,"bytes":"Af8Q"})");
    encoder.dateEncodingStrategy = DateEncodingStrategy::iso8601();
    // The bytes now encode themselves as an array of numbers instead of Base64 text.
    encoder.dataEncodingStrategy = DataEncodingStrategy::deferredToData();
    EXPECT_EQ(encoder.encodeToString(s), R"({"date":"2021-03-04T05:06:07Z","bytes":[1,255,16]})");
    encoder.dateEncodingStrategy = DateEncodingStrategy::millisecondsSince1970();
    // Only the start is compared, as just the date changes from here on: 1614834367 seconds times
    // 1000.
    EXPECT_TRUE(encoder.encodeToString(s).starts_with(R"({"date":1614834367000.0,)"));
    // The callback writes the value itself through the encoder it is given. Because of the cast to
    // an integer, the result has no ".0".
    encoder.dateEncodingStrategy = DateEncodingStrategy::custom([](Date d, Encoder& e) {
        e.singleValueContainer().encode(static_cast<std::int64_t>(d.timeIntervalSince1970()));
    });
    EXPECT_TRUE(encoder.encodeToString(s).starts_with(R"({"date":1614834367,)"));
}

TEST(JSONEncoder, NonFiniteDoubleIsRefusedWithItsPath) {
    Person p = samplePerson();
    p.score = std::numeric_limits<double>::infinity();
    // Caught by hand rather than with EXPECT_THROW so that the error's path and text can be
    // checked. FAIL leaves the test at once if nothing is thrown.
    try {
        JSONEncoder().encode(p);
        FAIL() << "no error";
    } catch (const EncodingError& e) {
        EXPECT_EQ(codingPathString(e.codingPath()), "score");
        EXPECT_EQ(e.debugDescriptionText(), "Unable to encode Double.infinity directly in JSON.");
        EXPECT_EQ(e.code(), 4866);
        EXPECT_EQ(e.localizedDescription(), "The data couldn’t be written because it isn’t in the correct format.");
    }
    std::vector<std::vector<double>> nested{{1.0}, {2.0, std::nan("")}};
    try {
        JSONEncoder().encode(nested);
        FAIL() << "no error";
    } catch (const EncodingError& e) {
        // The first index is the inner list {2.0, nan} and the second is the nan within it, both
        // counted from 0.
        EXPECT_EQ(codingPathString(e.codingPath()), "Index 1.Index 1");
        EXPECT_EQ(e.debugDescriptionText(), "Unable to encode Double.nan directly in JSON.");
    }
    JSONEncoder lenient;
    // With this strategy the three special values are written as quoted strings instead of raising
    // an error.
    lenient.nonConformingFloatEncodingStrategy = NonConformingFloatEncodingStrategy::convertToString("+inf", "-inf", "nan");
    EXPECT_EQ(lenient.encodeToString(std::vector<double>{-INFINITY, NAN}), R"(["-inf","nan"])");
}

TEST(JSONEncoder, TopLevelFragmentsCollectionsAndMaps) {
    JSONEncoder e;
    EXPECT_EQ(e.encodeToString(3), "3");
    EXPECT_EQ(e.encodeToString(std::string("a/b")), R"("a\/b")");
    EXPECT_EQ(e.encodeToString(std::optional<int>()), "null");
    EXPECT_EQ(e.encodeToString(std::vector<std::optional<int>>{1, std::nullopt}), "[1,null]");
    // Integer keys become strings, in the sorted order of std::map rather than the order of the
    // initializer.
    EXPECT_EQ(e.encodeToString(std::map<int, std::string>{{2, "b"}, {1, "a"}}), R"({"1":"a","2":"b"})");
    // A Fruit key makes the map a flat array of keys and values, the form the decoder reads back.
    EXPECT_EQ(e.encodeToString(std::map<Fruit, int>{{Fruit::apple, 1}}), R"(["apple",1])");
    // The float is printed with the digits it needs as a float; widened to double first, it would
    // show as 0.10000000149011612.
    EXPECT_EQ(e.encodeToString(0.1F), "0.1");
    // Dictionary keys are data: the key strategy leaves them alone.
    e.keyEncodingStrategy = KeyEncodingStrategy::convertToSnakeCase();
    EXPECT_EQ(e.encodeToString(std::map<std::string, int>{{"userId", 1}}), R"({"userId":1})");
}

TEST(JSONEncoder, AValueThatEncodesNothing) {
    // Opens no container at all. As a member it is written as {}, but at the top level there is
    // nothing to write, and that is an error.
    struct Empty {
        void encode(Encoder&) const {}
    };
    struct Holder {
        Empty inner;
        void encode(Encoder& e) const { e.container().encode("inner", inner); }
    };
    EXPECT_EQ(JSONEncoder().encodeToString(Holder{}), R"({"inner":{}})");
    try {
        JSONEncoder().encode(Empty{});
        FAIL() << "no error";
    } catch (const EncodingError& e) {
        EXPECT_EQ(e.debugDescriptionText(), "Top-level Empty did not encode any values.");
    }
}

TEST(JSONEncoder, ContainerMisuseStopsTheProcess) {
    // A single-value container takes one value, so the second encode is the misuse.
    struct Twice {
        void encode(Encoder& e) const {
            auto s = e.singleValueContainer();
            s.encode(1);
            s.encode(2);
        }
    };
    EXPECT_THROW(JSONEncoder().encode(Twice{}), FatalError);
    // One encoder cannot be both an array and an object, so asking for a keyed container after the
    // unkeyed one has to fail.
    struct Mixed {
        void encode(Encoder& e) const {
            e.unkeyedContainer().encode(1);
            e.container();
        }
    };
    EXPECT_THROW(JSONEncoder().encode(Mixed{}), FatalError);
}

TEST(JSONEncoder, NestedContainersStayValidWhileTheParentGrows) {
    // Takes a handle to a nested container, adds many members to its parent, then writes through
    // the handle. If the handle pointed into storage that moves as the parent grows, the "late"
    // and "x" entries would be lost or written to dead memory.
    struct Wide {
        void encode(Encoder& e) const {
            auto c = e.container();
            auto nested = c.nestedContainer("meta");
            for (int i = 0; i < 100; ++i) c.encode("k" + std::to_string(i), i);
            nested.encode("late", true);
            auto list = c.nestedUnkeyedContainer("list");
            auto inner = list.nestedContainer();
            for (int i = 0; i < 50; ++i) list.encode(i);
            inner.encode("x", 1);
        }
    };
    // The node tree is examined instead of the text, which would be long with over 100 members.
    JSONNode node = JSONEncoder().encodeToNode(Wide{});
    EXPECT_EQ(*node.find("meta")->find("late"), JSONNode(true));
    // The inner object was opened before the 50 numbers were added, so it has to be element 0.
    EXPECT_EQ(*(*node.find("list")->arrayValue())[0].find("x"), JSONNode(1));
}

}  // namespace
