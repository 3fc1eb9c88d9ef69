/*
 * Checks a dictionary keyed by enums that is coded as a JSON object whose keys are the enums' raw
 * values. Each enum gets a table of cases and raw values, one with strings and one with integers,
 * and the dictionary uses it in both directions. The failure tests pin the kind, path and text of
 * the errors, separating bad keys from bad shapes and bad values.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "Brasko/RawKeyedCodableDictionary.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace rawkeyed {
// The type names Fruit and Slot appear in the error texts expected below, so renaming an enum
// changes those strings.
enum class Fruit { apple, pear };
enum class Slot { first, second };
}  // namespace rawkeyed

template <>
struct platform::RawRepresentable<rawkeyed::Fruit> {
    // The array size must match the number of pairs: with too large a size, value-initialised
    // entries would join the table.
    static constexpr std::array<std::pair<rawkeyed::Fruit, std::string_view>, 2> cases{
        {{rawkeyed::Fruit::apple, "apple"}, {rawkeyed::Fruit::pear, "pear"}}};
};
template <>
struct platform::RawRepresentable<rawkeyed::Slot> {
    static constexpr std::array<std::pair<rawkeyed::Slot, std::int64_t>, 2> cases{
        {{rawkeyed::Slot::first, 1}, {rawkeyed::Slot::second, 2}}};
};

namespace {

using rawkeyed::Fruit;
using rawkeyed::Slot;
using Prices = brasko::RawKeyedCodableDictionary<Fruit, double>;
using Slots = brasko::RawKeyedCodableDictionary<Slot, std::string>;

// Puts the dictionary one level down, so that an error's coding path has a "prices" step to show.
struct Basket {
    Prices prices;
    void encode(platform::Encoder& e) const { e.container().encode("prices", prices); }
    static Basket decode(platform::Decoder& d) { return {d.container().decode<Prices>("prices")}; }
};

TEST(RawKeyedCodableDictionary, CodesWithRawValuesAsKeys) {
    platform::JSONEncoder e;
    Prices empty;
    EXPECT_EQ(e.encodeToString(empty), "{}");
    EXPECT_EQ(platform::JSONDecoder().decode<Prices>("{}").wrappedValue.size(), 0U);

    // Pear is given first but apple is written first, so the output does not follow the order of
    // the initialiser.
    Prices p({{Fruit::pear, 2.5}, {Fruit::apple, 1.0}});
    std::string json = e.encodeToString(p);
    EXPECT_EQ(json, R"({"apple":1.0,"pear":2.5})");
    EXPECT_EQ(platform::JSONDecoder().decode<Prices>(json), p);

    // JSON keys are strings, so the integer raw value 2 is written as "2" and has to be parsed
    // back when decoding.
    Slots s({{Slot::second, "b"}});
    EXPECT_EQ(e.encodeToString(s), R"({"2":"b"})");
    EXPECT_EQ(platform::JSONDecoder().decode<Slots>(R"({"2":"b"})"), s);

    p.wrappedValue[Fruit::apple] = 3;
    EXPECT_EQ(p.wrappedValue.at(Fruit::apple), 3);
}

TEST(RawKeyedCodableDictionary, UnknownKeysFailTheWholeDecode) {
    try {
        // The apple entry is valid, yet one unknown key fails the whole decode and no partial
        // dictionary comes back.
        platform::JSONDecoder().decode<Basket>(R"({"prices":{"apple":1,"kiwi":2}})");
        // FAIL() returns from the test, so a missing exception also skips the checks that follow.
        FAIL() << "no error";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::dataCorrupted);
        // The path ends at the dictionary and does not include kiwi; the bad key is named in the
        // text instead.
        EXPECT_EQ(platform::codingPathString(e.codingPath()), "prices");
        EXPECT_EQ(e.debugDescriptionText(), "Invalid key: cannot initialize Fruit from invalid String value kiwi");
    }
    try {
        // "3" parses as an integer but matches no case, unlike "one" in the next test, which is
        // not an integer at all and gets a different error.
        platform::JSONDecoder().decode<Slots>(R"({"3":"c"})");
        FAIL() << "no error";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.debugDescriptionText(), "Invalid key: cannot initialize Slot from invalid Int value 3");
    }
}

TEST(RawKeyedCodableDictionary, WrongShapesKeepTheCodersOwnErrors) {
    try {
        platform::JSONDecoder().decode<Prices>("5");
        FAIL() << "no error";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::typeMismatch);
        EXPECT_EQ(e.debugDescriptionText(), "Expected to decode Dictionary<String, Any> but found a number instead.");
    }
    try {
        platform::JSONDecoder().decode<Prices>(R"({"apple":"cheap"})");
        FAIL() << "no error";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::typeMismatch);
        // Here the key is valid and its value is wrong, so the path does name the key.
        EXPECT_EQ(platform::codingPathString(e.codingPath()), "apple");
    }
    try {
        platform::JSONDecoder().decode<Slots>(R"({"one":"a"})");
        FAIL() << "no error";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.debugDescriptionText(), "Expected Int key but found String key instead.");
    }
}

}  // namespace
