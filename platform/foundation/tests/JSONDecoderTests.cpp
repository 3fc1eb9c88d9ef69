/*
 * Checks how JSON text turns into typed values and what DecodingError comes out when it cannot.
 * Accepted input goes straight to JSONDecoder::decode and the value is compared; refused input
 * goes through decodeError, which hands the thrown error back so its kind, coding path and text
 * can be compared. Messages are matched as whole strings, so rewording one in the decoder fails a
 * test here. The tests share no state: each makes its own decoder, and one that sets a strategy
 * must pass that decoder to decodeError, which otherwise uses a default one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CodingTestModels.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using namespace platform;
using codingtest::Address;
using codingtest::Fruit;
using codingtest::Person;

namespace {

// Runs a decode that has to fail and returns the error for inspection. Only DecodingError is
// caught, so an exception of another type leaves this function and fails the test.
template <class T>
DecodingError decodeError(std::string_view json, const JSONDecoder& decoder = JSONDecoder()) {
    try {
        decoder.decode<T>(json);
    } catch (const DecodingError& e) {
        // Returned by value, because the exception object is gone once the handler ends.
        return e;
    }
    // ADD_FAILURE records the failure and carries on, whereas FAIL would expand to a plain return,
    // which a function with a result cannot have. The placeholder below may happen to match a
    // caller's dataCorrupted expectation, but the test has already failed by then.
    ADD_FAILURE() << "decoded without error: " << json;
    return DecodingError::dataCorrupted({});
}

TEST(JSONDecoder, RoundTripsAModel) {
    // The score 0.5 is exact in binary, so equality does not hinge on rounding. The absent city is
    // left out of the text and has to come back absent.
    Person p{"Ann", 42, 0.5, true, {Address{"Main", std::nullopt}}, Fruit::apple};
    EXPECT_EQ(JSONDecoder().decode<Person>(JSONEncoder().encode(p)), p);
}

// The one table of decoding-error texts: kind, path and description for
// every failure the coders report.
TEST(JSONDecoder, DecodingErrorTable) {
    using K = DecodingError::Kind;
    struct Case {
        const char* json;
        K kind;
        const char* path;
        const char* description;
    };
    // Holds the members Person requires, without braces, so that a row can add an optional one.
    const char* person = R"("firstName":"A","age":1,"isActive":true,"addresses":[])";
    // The extra text must bring its own leading comma, as in ,"score":"x".
    auto with = [&](const std::string& extra) { return "{" + std::string(person) + extra + "}"; };
    // Columns are the JSON, the kind name, the dotted coding path and the description. A missing
    // key is reported at the container that lacks it, so a missing firstName has an empty path,
    // while a null firstName has the path "firstName". Text that does not parse has an empty path
    // too: 1e400 spoils the whole document, whereas 3.5 parses and is refused only when "age" is
    // read as an integer.
    const std::string cases[][4] = {
        {R"({"age":1})", "keyNotFound", "",
         R"(No value associated with key CodingKeys(stringValue: "firstName", intValue: nil) ("firstName").)"},
        {R"({"firstName":null,"age":1})", "valueNotFound", "firstName", "Expected String value but found null instead."},
        {R"({"firstName":7})", "typeMismatch", "firstName", "Expected to decode String but found a number instead."},
        {R"({"firstName":"A","age":"1"})", "typeMismatch", "age", "Expected to decode Int but found a string instead."},
        {R"({"firstName":"A","age":true})", "typeMismatch", "age", "Expected to decode Int but found a bool instead."},
        {R"({"firstName":"A","age":3.5})", "dataCorrupted", "age", "Parsed JSON number <3.5> does not fit in Int."},
        {R"({"firstName":"A","age":1e300})", "dataCorrupted", "age", "Parsed JSON number <1e+300> does not fit in Int."},
        {R"({"firstName":"A","age":1,"isActive":1})", "typeMismatch", "isActive",
         "Expected to decode Bool but found a number instead."},
        {with(R"(,"score":"x")"), "typeMismatch", "score", "Expected to decode Double but found a string instead."},
        {with(R"(,"score":1e400)"), "dataCorrupted", "", "The given data was not valid JSON."},
        {R"({"firstName":"A","age":1,"isActive":true,"addresses":{}})", "typeMismatch", "addresses",
         "Expected to decode Array<Any> but found a dictionary instead."},
        {R"({"firstName":"A","age":1,"isActive":true,"addresses":null})", "valueNotFound", "addresses",
         "Cannot get unkeyed decoding container -- found null value instead."},
        {R"({"firstName":"A","age":1,"isActive":true,"addresses":[{"street":"s"},3]})", "typeMismatch",
         "addresses.Index 1", "Expected to decode Dictionary<String, Any> but found a number instead."},
        {R"({"firstName":"A","age":1,"isActive":true,"addresses":[null]})", "valueNotFound", "addresses.Index 0",
         "Cannot get keyed decoding container -- found null value instead."},
        {R"({"firstName":"A","age":1,"isActive":true,"addresses":[{"city":"c"}]})", "keyNotFound",
         "addresses.Index 0",
         R"(No value associated with key CodingKeys(stringValue: "street", intValue: nil) ("street").)"},
        {with(R"(,"favouriteFruit":"kiwi")"), "dataCorrupted", "favouriteFruit",
         "Cannot initialize Fruit from invalid String value kiwi"},
        {"[1]", "typeMismatch", "", "Expected to decode Dictionary<String, Any> but found an array instead."},
        {"null", "valueNotFound", "", "Cannot get keyed decoding container -- found null value instead."},
        {"{\"a\":", "dataCorrupted", "", "The given data was not valid JSON."},
        {"not json", "dataCorrupted", "", "The given data was not valid JSON."},
        {"", "dataCorrupted", "", "The given data was not valid JSON."},
    };
    // The JSON is appended to each check to tell which row failed, and EXPECT lets the remaining
    // rows run.
    for (const auto& c : cases) {
        DecodingError e = decodeError<Person>(c[0]);
        EXPECT_EQ(DecodingError::kindName(e.kind()), c[1]) << c[0];
        EXPECT_EQ(codingPathString(e.codingPath()), c[2]) << c[0];
        EXPECT_EQ(e.debugDescriptionText(), c[3]) << c[0];
    }
}

TEST(JSONDecoder, ErrorDescriptionsAndNSErrorForm) {
    DecodingError e = decodeError<Person>(R"({"firstName":"A"})");
    // The inner description is printed as a quoted string, so its own quotes appear escaped, while
    // the outer key is printed as it is.
    EXPECT_EQ(e.description(),
              R"(keyNotFound(CodingKeys(stringValue: "age", intValue: nil), Context(codingPath: [], )"
              R"(debugDescription: "No value associated with key CodingKeys(stringValue: \"age\", intValue: nil) )"
              R"((\"age\").", underlyingError: nil)))");
    EXPECT_EQ(std::string(e.what()), e.description());
    EXPECT_EQ(e.domain(), "NSCocoaErrorDomain");
    // A missing key gives 4865; the type mismatch further down gives 4864 and another localized
    // text.
    EXPECT_EQ(e.code(), 4865);
    EXPECT_EQ(e.localizedDescription(), "The data couldn’t be read because it is missing.");
    // ASSERT stops the test here, since the next line dereferences the key.
    ASSERT_TRUE(e.key());
    EXPECT_EQ(e.key()->stringValue, "age");

    DecodingError m = decodeError<std::vector<int>>("[1,\"x\"]");
    EXPECT_EQ(m.code(), 4864);
    // A C++ int is named Int32 in errors; plain Int is the name used for the 64-bit type.
    EXPECT_EQ(m.typeName(), "Int32");
    // An array position becomes a key with both a string and an integer form. Counting starts at
    // 0, so "x" in [1,"x"] is Index 1.
    EXPECT_EQ(codingPathDescription(m.codingPath()), R"([_CodingKey(stringValue: "Index 1", intValue: 1)])");
    EXPECT_EQ(m.localizedDescription(), "The data couldn’t be read because it isn’t in the correct format.");

    // When the text itself does not parse, the parser's error is kept as the underlying error,
    // with its own code.
    DecodingError bad = decodeError<int>("{oops}");
    ASSERT_TRUE(bad.context().underlyingError);
    EXPECT_EQ(bad.context().underlyingError->code(), 3840);
}

TEST(JSONDecoder, MembersDecodeInDeclarationOrderFirstFailureWins) {
    // Both "firstName" and "age" are wrong: the first member asked for is reported.
    DecodingError e = decodeError<Person>(R"({"age":"x","firstName":5})");
    // "age" comes first in the text, so the path "firstName" shows that the order of the members
    // decides, not the order of the keys.
    EXPECT_EQ(codingPathString(e.codingPath()), "firstName");
}

TEST(JSONDecoder, NumbersKeepTheirKinds) {
    JSONDecoder d;
    // Whether a number fits an integer depends on its value and not on its spelling: 3.0 and 1e2
    // are whole, so they decode as 3 and 100.
    EXPECT_EQ(d.decode<std::int64_t>("3.0"), 3);
    EXPECT_EQ(d.decode<std::int64_t>("1e2"), 100);
    EXPECT_EQ(d.decode<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(d.decode<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(d.decode<double>("3"), 3.0);
    // 127 is the largest Int8, so 128 on the next line is the first value refused.
    EXPECT_EQ(d.decode<std::int8_t>("127"), 127);
    EXPECT_EQ(decodeError<std::int8_t>("128").debugDescriptionText(), "Parsed JSON number <128> does not fit in Int8.");
    EXPECT_EQ(decodeError<std::uint32_t>("-1").debugDescriptionText(),
              "Parsed JSON number <-1> does not fit in UInt32.");
    // 1e39 is an ordinary double but lies above the largest float, about 3.4e38. It is refused
    // rather than turned into infinity.
    EXPECT_EQ(decodeError<float>("1e39").debugDescriptionText(), "Parsed JSON number <1e+39> does not fit in Float.");
    // Numbers do not stand in for booleans, not even 0 or 1.
    EXPECT_EQ(decodeError<bool>("0").kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::string>("true").debugDescriptionText(),
              "Expected to decode String but found a bool instead.");
}

TEST(JSONDecoder, NumbersBeyondWhatAnIntegerHoldsAreRefusedOnBothSides) {
    JSONDecoder d;
    // These values would slip through a check made on the converted double. -9223372036854775809
    // and -9223372036854776832 both round to -2^63, which is a valid Int, and 1e-400 underflows to
    // 0. The refusal therefore has to rest on the number as written.
    for (const char* text : {"-9223372036854775809", "-9223372036854776832", "-99999999999999999999",
                             "9223372036854775808", "1e-400", "-1e-400", "0.0000001e-400"}) {
        EXPECT_EQ(decodeError<std::int64_t>(text).kind(), DecodingError::Kind::dataCorrupted) << text;
    }
    // 18446744073709551616 is 2^64, one more than the largest unsigned value.
    for (const char* text : {"18446744073709551616", "-1", "1e-400"}) {
        EXPECT_EQ(decodeError<std::uint64_t>(text).kind(), DecodingError::Kind::dataCorrupted) << text;
    }
    // The message shows the number as a rounded double, not the digits of the input.
    EXPECT_EQ(decodeError<std::int64_t>("-9223372036854775809").debugDescriptionText(),
              "Parsed JSON number <-9.223372036854776e+18> does not fit in Int.");
    // The edges themselves, zero written with any exponent, and doubles read as such.
    EXPECT_EQ(d.decode<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // Zero stays zero under any exponent, so nothing is lost here, unlike with 1e-400.
    EXPECT_EQ(d.decode<std::int64_t>("0e-400"), 0);
    // A double target accepts rounding: the nearest double to this text is -2^63, and 1e-400 below
    // becomes 0.
    EXPECT_EQ(d.decode<double>("-9223372036854775809"), -9223372036854775808.0);
    EXPECT_EQ(d.decode<double>("1e-400"), 0.0);
}

TEST(JSONDecoder, NothingButWhiteSpaceMayFollowTheValue) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literal. As a plain C string the text would end at
    // the first NUL, and the bytes after it would never reach the decoder.
    for (const std::string& text : {"{\"a\":1}\0{\"a\":2}"s, "{\"a\":1}\0"s, "[1] \0"s, "{\"a\":1} x"s}) {
        EXPECT_EQ(decodeError<JSONNode>(text).kind(), DecodingError::Kind::dataCorrupted) << text;
        EXPECT_THROW(JSONSerialization::jsonObject(Data::fromString(text)), Error) << text;
    }
    EXPECT_EQ(JSONDecoder().decode<JSONNode>("[1] \n\t "), JSONNode(JSONArray{JSONNode(1)}));
}

TEST(JSONDecoder, OptionalsMissingOrNullAreAbsent) {
    // A null city and a missing one give the same result, an empty optional.
    auto a = JSONDecoder().decode<Address>(R"({"street":"s","city":null})");
    EXPECT_FALSE(a.city);
    auto b = JSONDecoder().decode<std::vector<std::optional<int>>>("[1,null]");
    // Inside an array null keeps its place, so the result has two elements. The extra parentheses
    // keep the macro from splitting its argument at the commas.
    EXPECT_EQ(b, (std::vector<std::optional<int>>{1, std::nullopt}));
    EXPECT_FALSE(JSONDecoder().decode<std::optional<int>>("null"));
}

TEST(JSONDecoder, KeyStrategyAndLargeObjects) {
    JSONDecoder d;
    // Keys in the JSON are converted before members look them up, so first_name answers for
    // firstName.
    d.keyDecodingStrategy = KeyDecodingStrategy::convertFromSnakeCase();
    auto p = d.decode<Person>(R"({"first_name":"A","age":2,"is_active":false,"addresses":[]})");
    EXPECT_EQ(p.firstName, "A");
    // The decoder is passed on here; with the default one first_name would not match, and
    // firstName would be the missing key.
    DecodingError e = decodeError<Person>(R"({"first_name":"A"})", d);
    EXPECT_EQ(e.key()->stringValue, "age");

    // Builds 200 members that Address does not ask for, each ending in a comma, and puts "street"
    // last. The lookup has to work in a large object and ignore the unknown keys.
    std::string big = "{";
    for (int i = 0; i < 200; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    big += R"("street":"far"})";
    EXPECT_EQ(JSONDecoder().decode<Address>(big).street, "far");
}

TEST(JSONDecoder, DatesDataAndUUIDs) {
    JSONDecoder d;
    // By default a date is a count of seconds since the start of 2001, which is 978307200 in Unix
    // time: 636527167 + 978307200 = 1614834367.
    EXPECT_EQ(d.decode<Date>("636527167").timeIntervalSince1970(), 1614834367.0);
    d.dateDecodingStrategy = DateDecodingStrategy::iso8601();
    // 07:06:07 at +02:00 is 05:06:07 UTC, the same instant as above.
    EXPECT_EQ(d.decode<Date>(R"("2021-03-04T07:06:07+02:00")").timeIntervalSince1970(), 1614834367.0);
    EXPECT_EQ(decodeError<Date>(R"("2021-03-04")", d).debugDescriptionText(),
              "Expected date string to be ISO8601-formatted.");
    const Data expected{0x01, 0xFF, 0x10};
    EXPECT_EQ(d.decode<Data>(R"("Af8Q")"), expected);
    // Three characters without the closing "=" are not a complete Base64 group, so the text is
    // refused.
    EXPECT_EQ(decodeError<Data>(R"("Af8")").debugDescriptionText(), "Encountered Data is not valid Base64.");
    auto u = d.decode<UUID>(R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")");
    // Lower-case input is accepted, and the text form comes out in upper case.
    EXPECT_EQ(u.uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(decodeError<UUID>(R"("nope")").debugDescriptionText(),
              "Attempted to decode UUID from invalid UUID string.");
}

TEST(JSONDecoder, MapsWithIntegerAndPairKeys) {
    auto m = JSONDecoder().decode<std::map<int, std::string>>(R"({"2":"b","1":"a"})");
    EXPECT_EQ(m.at(1), "a");
    // Integer map keys are read from the object's string keys; "x" is no integer, and the path
    // names the offending key.
    DecodingError e = decodeError<std::map<int, int>>(R"({"x":1})");
    EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(codingPathString(e.codingPath()), "x");
    EXPECT_EQ(e.debugDescriptionText(), "Expected Int key but found String key instead.");
    // A map with Fruit keys is a flat array of alternating keys and values, not an object.
    auto f = JSONDecoder().decode<std::map<Fruit, int>>(R"(["pear",2])");
    EXPECT_EQ(f.at(Fruit::pear), 2);
    using FruitMap = std::map<Fruit, int>;
    // An odd number of elements leaves the last key without a value. The alias above is needed
    // because the comma in std::map<Fruit, int> would split the macro's arguments.
    EXPECT_EQ(decodeError<FruitMap>(R"(["pear"])").kind(), DecodingError::Kind::valueNotFound);
}

TEST(JSONDecoder, HostileInputGivesErrorsNotCrashes) {
    // Parsing that recursed once per bracket without a limit could run out of stack on this text.
    std::string deep(100000, '[');
    EXPECT_EQ(decodeError<JSONNode>(deep).kind(), DecodingError::Kind::dataCorrupted);
    // These 600 levels are balanced and well formed, so only a limit on depth can refuse them.
    std::string nested = std::string(600, '[') + std::string(600, ']');
    EXPECT_EQ(decodeError<JSONNode>(nested).kind(), DecodingError::Kind::dataCorrupted);
    // The byte 0xFF never occurs in valid UTF-8.
    EXPECT_EQ(decodeError<std::string>("\"\xFF\"").kind(), DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(decodeError<std::vector<int>>("[1,2,").kind(), DecodingError::Kind::dataCorrupted);
    // A byte-order mark is skipped.
    EXPECT_EQ(JSONDecoder().decode<int>("\xEF\xBB\xBF" "5"), 5);
}

TEST(JSONDecoder, UnkeyedContainerPositions) {
    // Reads past the end on purpose. After the 1 and the null have been passed, one more decode
    // has to fail.
    struct Pair {
        int a = 0;
        std::optional<int> b;
        static Pair decode(Decoder& d) {
            auto u = d.unkeyedContainer();
            Pair p;
            p.a = u.decode<int>();
            p.b = u.decodeIfPresent<int>();
            // Steps over the null in case decodeIfPresent has left it in place, so the next call
            // is certain to be at the end.
            if (!u.isAtEnd()) u.decodeNil();
            (void)u.decode<int>();  // at end: throws
            return p;
        }
    };
    DecodingError e = decodeError<Pair>("[1,null]");
    EXPECT_EQ(e.kind(), DecodingError::Kind::valueNotFound);
    // The path names the position that was asked for: the elements are 0 and 1, so the missing one
    // is Index 2.
    EXPECT_EQ(codingPathString(e.codingPath()), "Index 2");
    EXPECT_EQ(e.debugDescriptionText(), "Unkeyed container is at end.");
}

}  // namespace
