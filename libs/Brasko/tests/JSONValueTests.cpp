/*
 * Exercises a value type that can hold any JSON document and also recognises dates inside strings.
 * Text goes through the JSON decoder, which picks a kind for each value, and the encoder writes it
 * back; the tests follow both directions and the conversion of ordinary encodable types. Equality
 * and hashing are checked together, since equal values must hash alike. The remaining tests cover
 * text forms, literals, refused input and the use of shared formatters from several threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Brasko/JSONValue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using brasko::JSONValue;
using K = JSONValue::Kind;
using Format = JSONValue::DateFormat;

namespace {

// Each helper makes its own coder, so no decoding or encoding state carries over from one case to
// the next.
JSONValue parse(std::string_view json) { return platform::JSONDecoder().decode<JSONValue>(json); }
std::string write(const JSONValue& v) { return platform::JSONEncoder().encodeToString(v); }
platform::Date instant(double since1970) { return platform::Date::withTimeIntervalSince1970(since1970); }

TEST(JSONValue, DecodeOrder) {
    struct Case {
        const char* json;
        K kind;
        JSONValue value;
    };
    // A number is an int when its value is whole and fits, however it is written: 3.0 gives 3 and
    // 1e2 gives 100. 9223372036854775808 is one more than the largest 64-bit signed integer, so it
    // becomes a double, as does 1e300. Quoted text stays a string even if it spells a number or a
    // bool, and a date must fill the whole string with both day and time.
    const Case cases[] = {
        {"3", K::int_, 3},
        {"3.0", K::int_, 3},
        {"1e2", K::int_, 100},
        {"-0", K::int_, 0},
        {"3.5", K::double_, 3.5},
        {"1e300", K::double_, 1e300},
        {"9223372036854775808", K::double_, 9223372036854775808.0},
        {"true", K::bool_, true},
        {R"("true")", K::string, "true"},
        {R"("12345")", K::string, "12345"},
        {R"("")", K::string, ""},
        {R"("x2021-03-04T05:06:07+0000")", K::string, "x2021-03-04T05:06:07+0000"},
        {R"("2021-03-04")", K::string, "2021-03-04"},
        {"null", K::null, nullptr},
        {R"([1,"a",null])", K::array, JSONValue{1, "a", nullptr}},
        {R"({"a":1.5,"b":[false]})", K::object, JSONValue::dictionaryLiteral({{"a", 1.5}, {"b", JSONValue{false}}})},
    };
    for (const auto& c : cases) {
        JSONValue v = parse(c.json);
        // The kind is checked apart from the value so that a failure shows which reading was
        // chosen.
        EXPECT_EQ(v.kind(), c.kind) << c.json;
        EXPECT_EQ(v, c.value) << c.json;
    }
}

TEST(JSONValue, DatesInBothFormatsReEncodeInUTC) {
    struct Case {
        const char* json;
        Format format;
        double since1970;
        const char* written;
    };
    // The offset is applied and then forgotten: 07:06:07 at +0200 is 05:06:07 in UTC, the same
    // instant as in the first case, and it is written back with +0000. The format found on reading
    // decides whether milliseconds are written.
    const Case cases[] = {
        {R"("2021-03-04T05:06:07+0000")", Format::iso8601, 1614834367.0, R"("2021-03-04T05:06:07+0000")"},
        {R"("2021-03-04T05:06:07.120+0000")", Format::iso8601WithMilliseconds, 1614834367.12,
         R"("2021-03-04T05:06:07.120+0000")"},
        {R"("2021-03-04T07:06:07+0200")", Format::iso8601, 1614834367.0, R"("2021-03-04T05:06:07+0000")"},
    };
    // A text read again reads as it did the first time.
    for (int reading = 0; reading < 2; ++reading) {
        for (const auto& c : cases) {
            JSONValue v = parse(c.json);
            ASSERT_EQ(v.kind(), K::date) << c.json;
            EXPECT_EQ(v.dateValue()->format, c.format) << c.json;
            // A tolerance is needed because a fraction such as .12 has no exact binary form.
            EXPECT_NEAR(v.dateValue()->date.timeIntervalSince1970(), c.since1970, 1e-6) << c.json;
            EXPECT_EQ(write(v), c.written) << c.json;
        }
        EXPECT_EQ(parse(R"("2021-03-04")").kind(), K::string);
        // One trailing space is enough to make it a plain string, so the whole text must match the
        // format.
        EXPECT_EQ(parse(R"("2021-03-04T05:06:07+0000 ")").kind(), K::string);
    }
    // Inside a container too.
    JSONValue nested = parse(R"({"at":["2021-03-04T05:06:07+0000"]})");
    EXPECT_EQ((*nested.objectValue()).at("at").arrayValue()->at(0).kind(), K::date);
}

TEST(JSONValue, EqualityAndHash) {
    auto sameHash = [](const JSONValue& a, const JSONValue& b) { return a.hashValue() == b.hashValue(); };
    // Kinds are not mixed in comparison: an int 1 and a double 1.0 built in code differ, although
    // the parser would read both texts as int.
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    // The format belongs to the value, so the same instant in two formats is unequal.
    EXPECT_NE(JSONValue::date(instant(0), Format::iso8601), JSONValue::date(instant(0), Format::iso8601WithMilliseconds));
    EXPECT_EQ(JSONValue::date(instant(5), Format::iso8601), JSONValue::date(instant(5), Format::iso8601));
    EXPECT_NE(JSONValue::date(instant(0), Format::iso8601), JSONValue("1970-01-01T00:00:00+0000"));
    JSONValue ab = JSONValue::dictionaryLiteral({{"a", 1}, {"b", JSONValue{"x", 2.5}}, {"c", nullptr}});
    // The same members in another order. Objects must compare and hash without regard to order,
    // whereas the swapped array elements further down make a difference.
    JSONValue ba = JSONValue::dictionaryLiteral({{"c", nullptr}, {"b", JSONValue{"x", 2.5}}, {"a", 1}});
    EXPECT_EQ(ab, ba);
    EXPECT_TRUE(sameHash(ab, ba));
    EXPECT_NE(ab, JSONValue::dictionaryLiteral({{"a", 1}, {"b", JSONValue{2.5, "x"}}, {"c", nullptr}}));
    EXPECT_NE((JSONValue{1, 2}), (JSONValue{1, 2, 3}));
    // Texts compare by canonical equivalence, and hash alike.
    JSONValue composed("caf\xC3\xA9");
    // The first text holds the accented letter as one code point, the second as a plain e followed
    // by a combining accent. Their bytes differ, so comparing or hashing raw bytes would tell them
    // apart.
    JSONValue decomposed("cafe\xCC\x81");
    EXPECT_EQ(composed, decomposed);
    EXPECT_TRUE(sameHash(composed, decomposed));
    // Keys follow the same equivalence as values, so either spelling finds the same member.
    EXPECT_EQ(JSONValue::dictionaryLiteral({{"caf\xC3\xA9", 1}}), JSONValue::dictionaryLiteral({{"cafe\xCC\x81", 1}}));
    // Doubles: +0 equals -0 (and hashes alike); NaN equals nothing.
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    // The two zeros have different bit patterns, so hashing the bits directly would break the rule
    // that equal values hash alike.
    EXPECT_TRUE(sameHash(JSONValue(0.0), JSONValue(-0.0)));
    EXPECT_NE(JSONValue(NAN), JSONValue(NAN));
    EXPECT_NE(JSONValue(true), JSONValue(1));
    EXPECT_EQ(JSONValue::null(), JSONValue());
}

TEST(JSONValue, TextForms) {
    // A whole double keeps its .0 so that it differs from an int, an empty object prints as [:] to
    // differ from an empty array, and dates appear without quotes. The control character case
    // passes a length of 4 because its text starts with a NUL, which would otherwise end it at
    // once.
    const std::pair<JSONValue, const char*> cases[] = {
        {true, "true"},
        {nullptr, "null"},
        {"a", "\"a\""},
        {"q\"", "\"q\"\""},
        // Control characters are escaped, so a text form is always one line.
        {"a\nb\r\tc", R"("a\nb\r\tc")"},
        {std::string("\0\x01\x1F\x7F", 4), R"("\0\u{1}\u{1F}\u{7F}")"},
        {JSONValue::dictionaryLiteral({{"k\n", "v"}}), R"(["k\n": "v"])"},
        {-42, "-42"},
        {1.0, "1.0"},
        {0.5, "0.5"},
        {1e16, "1e+16"},
        {JSONValue{1, "x", JSONValue{}}, "[1, \"x\", null]"},
        {JSONValue::object({}), "[:]"},
        {JSONValue::dictionaryLiteral({{"k\"\\", false}}), R"(["k\"\\": false])"},
        {JSONValue::date(instant(1614834367.12), Format::iso8601WithMilliseconds), "2021-03-04T05:06:07.120+0000"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(value.description(), text);
        // Both descriptions give the same text for each of these values.
        EXPECT_EQ(value.debugDescription(), text);
    }
}

TEST(JSONValue, LiteralForms) {
    // A char is an integral type in C++, but here it makes a one-character string, while
    // std::uint8_t still counts as a number.
    EXPECT_EQ(JSONValue('x').kind(), K::string);
    EXPECT_EQ(JSONValue(7).kind(), K::int_);
    EXPECT_EQ(JSONValue(std::uint8_t{7}).kind(), K::int_);
    EXPECT_EQ(JSONValue(2.5F).kind(), K::double_);
    EXPECT_EQ((JSONValue{1, 2}).arrayValue()->size(), 2U);
    // Braces are always a list literal, even around one value; copies use parentheses.
    JSONValue listOfOne = JSONValue{JSONValue("a")};
    EXPECT_EQ(listOfOne.kind(), K::array);
    // Braces here would build an array containing listOfOne instead of a copy of it.
    JSONValue copy(listOfOne);
    EXPECT_EQ(copy, listOfOne);
}

TEST(JSONValue, RepeatedKeyInALiteralStops) {
    try {
        // The third pair repeats the key a with another value. Neither value wins; the literal
        // stops with a fatal error that names the key.
        JSONValue::dictionaryLiteral({{"a", 1}, {"b", 2}, {"a", 3}});
        FAIL() << "no stop";
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message(), "Duplicate values for key: 'a'");
    }
}

// A sample type whose fields each meet a different conversion: a string that looks like a date, a
// date, raw bytes, an absent optional, and doubles of which one is whole.
struct Record {
    std::string name;
    platform::Date created;
    platform::Data blob;
    std::optional<int> missing;
    std::vector<double> values;

    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("name", name);
        c.encode("created", created);
        c.encode("blob", blob);
        c.encode("missing", missing);
        c.encode("values", values);
    }
    static Record decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        // The braced values fill the fields in declaration order, so this list has to follow the
        // order of the members above.
        return {c.decode<std::string>("name"), c.decode<platform::Date>("created"), c.decode<platform::Data>("blob"),
                c.decodeIfPresent<int>("missing"), c.decode<std::vector<double>>("values")};
    }
    friend bool operator==(const Record&, const Record&) = default;
};

TEST(JSONValue, EncodableRoundTrips) {
    Record r{"2021-03-04T05:06:07+0000", platform::Date::withTimeIntervalSinceReferenceDate(5.5),
             platform::Data{1, 2}, std::nullopt, {1.0, 2.25}};
    JSONValue v = JSONValue::fromEncodable(r);
    const auto& o = *v.objectValue();
    // Dates are encoded as seconds since the reference date, so 5.5 comes out as a plain double.
    EXPECT_EQ(o.at("created"), JSONValue(5.5));
    // Bytes are encoded as Base64 text: 1 and 2 become AQI=.
    EXPECT_EQ(o.at("blob"), JSONValue("AQI="));
    // An empty optional leaves no member at all, not a null.
    EXPECT_FALSE(o.contains("missing"));
    EXPECT_EQ(o.at("name").kind(), K::date);  // a text that reads as a date becomes one
    // The double 1.0 arrives as the int 1 because it is whole, while 2.25 stays a double.
    EXPECT_EQ(o.at("values"), (JSONValue{1, 2.25}));
    // The changed kinds do no harm on the way back: the date gives its text again for name, and
    // the int 1 reads as a double.
    EXPECT_EQ(v.decode<Record>(), r);

    Record bad = r;
    // JSON has no number for infinity, so encoding must fail rather than store a substitute.
    bad.values.push_back(INFINITY);
    EXPECT_THROW(JSONValue::fromEncodable(bad), platform::EncodingError);
    // Asked for a string, a date value supplies its written form.
    EXPECT_EQ(JSONValue::date(instant(0), Format::iso8601).decode<std::string>(), "1970-01-01T00:00:00+0000");
    try {
        JSONValue("x").decode<int>();
        FAIL() << "no error";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::typeMismatch);
    }
}

TEST(JSONValue, CodedRoundTripKeepsEveryCase) {
    // The values are chosen to survive exactly. 0.25 is not whole, so it comes back as a double,
    // and the date has whole seconds, so the format without milliseconds loses nothing.
    JSONValue v = JSONValue::dictionaryLiteral({{"s", "t/x"},
                                                {"i", -3},
                                                {"d", 0.25},
                                                {"b", false},
                                                {"a", JSONValue{JSONValue::object({}), nullptr}},
                                                {"t", JSONValue::date(instant(1e9), Format::iso8601)}});
    EXPECT_EQ(parse(write(v)), v);
}

TEST(JSONValue, WhatIsNotJSONIsRefused) {
    // A document value that no reading accepts (a non-finite number, which
    // other coders can hold) is a "Not a JSON" type mismatch at its path.
    try {
        // The node is handed over directly because JSON text cannot express infinity and would be
        // stopped by the reader.
        platform::JSONDecoder().decodeNode<JSONValue>(platform::JSONNode(platform::JSONObject{{"x", INFINITY}}));
        FAIL() << "no error";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::typeMismatch);
        EXPECT_EQ(e.typeName(), "JSONValue");
        EXPECT_EQ(e.debugDescriptionText(), "Not a JSON");
        // The bad number sits under x, yet the path is empty, so the refusal is reported for the
        // outermost value.
        EXPECT_TRUE(e.codingPath().empty());
        EXPECT_FALSE(e.context().underlyingError);
    }
    // Text that is not JSON at all fails in the JSON reader first.
    for (const char* bad : {"not json", "{\"a\":", "[1,]", ""}) {
        try {
            parse(bad);
            ADD_FAILURE() << bad;
        } catch (const platform::DecodingError& e) {
            EXPECT_EQ(e.kind(), platform::DecodingError::Kind::dataCorrupted) << bad;
        }
    }
}

TEST(JSONValue, SharedFormattersWorkFromManyThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it, while the atomic failure count is
        // shared by reference.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 100; ++i) {
                // Whole seconds survive the format without milliseconds, so the result can be
                // compared exactly. Each thread has its own range: t = 2 and i = 5 give
                // 1600002005.
                double s = 1.6e9 + t * 1000 + i;
                std::string text = JSONValue::formatter(Format::iso8601).string(instant(s));
                auto back = JSONValue::formatter(Format::iso8601).date(text);
                // Failures are only counted here and checked once on the test thread. A text mixed
                // up between threads would fail to parse or give another instant.
                if (!back || back->timeIntervalSince1970() != s) ++failures;
            }
        });
    }
    // Joining first makes the count final and keeps failures alive for as long as a thread refers
    // to it.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
