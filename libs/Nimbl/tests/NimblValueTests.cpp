/*
 * Fixes the conversion between NimblValue and JSON in both directions, and the reading of the
 * device model name. The forward table lists the accepted kinds with their exact results, and the
 * reverse test shows that a round trip is not lossless because nulls vanish. The device test first
 * passes a raw buffer and then reads the profile of a simulated world.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

#include "Nimbl/DeviceModelIdentifier.hpp"
#include "Nimbl/NimblValue.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

TEST(NimblValue, EachAcceptedKindConvertsToItsJSON) {
    const auto uuid = *platform::UUID::fromString("123e4567-e89b-12d3-a456-426614174000");
    // Typed as an optional text, so the table covers an empty optional separately from a plain
    // nullptr.
    const std::optional<std::string> empty;
    struct Case {
        const char* name;
        NimblValue value;
        JSONValue expected;
    };
    // The unsigned limit is the signed maximum: 9223372036854775807 still fits an integer, while
    // 18446744073709551615 becomes text, since a double could not hold it exactly. A plain true
    // stays a boolean, but true inside a number object becomes 1.0. Dates turn into seconds since
    // 1970, and a UUID comes out in upper case. Empty optionals inside containers stay as nulls
    // and keep their place.
    const Case cases[] = {
        {"text", NimblValue("a"), JSONValue::string("a")},
        {"uuid", NimblValue(uuid), JSONValue::string("123E4567-E89B-12D3-A456-426614174000")},
        {"bool", NimblValue(true), JSONValue::bool_(true)},
        {"int", NimblValue(-7), JSONValue::int_(-7)},
        {"uint at the signed maximum", NimblValue(std::uint64_t{9223372036854775807ULL}),
         JSONValue::int_(std::numeric_limits<std::int64_t>::max())},
        {"uint above it stays exact as text", NimblValue(std::numeric_limits<std::uint64_t>::max()),
         JSONValue::string("18446744073709551615")},
        {"double", NimblValue(2.5), JSONValue::double_(2.5)},
        {"float", NimblValue(0.5F), JSONValue::double_(0.5)},
        {"date at 1970", NimblValue(platform::Date::withTimeIntervalSince1970(0)), JSONValue::double_(0.0)},
        {"date 1.5 s later", NimblValue(platform::Date::withTimeIntervalSince1970(1.5)), JSONValue::double_(1.5)},
        {"number object wrapping true", NimblValue(platform::PropertyList(true)), JSONValue::double_(1.0)},
        {"number object wrapping an integer", NimblValue(platform::PropertyList(3)), JSONValue::double_(3.0)},
        {"empty optional", NimblValue(empty), JSONValue::null()},
        {"null object", NimblValue(nullptr), JSONValue::null()},
        {"JSONValue itself", NimblValue(JSONValue::int_(4)), JSONValue::int_(4)},
        {"dictionary with an empty optional",
         NimblValue(NimblDictionary{{"a", 1}, {"b", empty}}),
         JSONValue::object({{"a", JSONValue::int_(1)}, {"b", JSONValue::null()}})},
        {"array of text, empty optional, integer",
         NimblValue(NimblArray{"x", empty, 2}),
         JSONValue::array({JSONValue::string("x"), JSONValue::null(), JSONValue::int_(2)})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.jsonValue(), c.expected) << c.name;
}

TEST(NimblValue, TheReverseConversionDropsNullsAndGivesDatesBack) {
    const std::optional<int> empty;
    // The forward step keeps the nulls and the way back drops them: b disappears, and the list of
    // x, null, 2 shrinks to two elements, so 2 moves from index 2 to index 1.
    const auto forward = jsonValues({{"a", 1}, {"b", empty}, {"list", NimblArray{"x", empty, 2}}});
    const NimblDictionary back = nimblValues(forward);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back.contains("b"));
    // Integers come back as 64-bit signed values; asking get_if for another type would give null.
    EXPECT_EQ(*back.at("a").get_if<std::int64_t>(), 1);
    const auto* list = back.at("list").get_if<NimblArray>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(*(*list)[0].get_if<std::string>(), "x");
    EXPECT_EQ(*(*list)[1].get_if<std::int64_t>(), 2);

    const auto date = platform::Date::withTimeIntervalSince1970(100);
    // Here the JSON value itself is of the date kind, which lets the reverse conversion return a
    // Date and not a text.
    const NimblDictionary dates =
        nimblValues(JSONDictionary{{"d", JSONValue::date(date, JSONValue::DateFormat::iso8601)}});
    ASSERT_NE(dates.at("d").get_if<platform::Date>(), nullptr);
    EXPECT_EQ(*dates.at("d").get_if<platform::Date>(), date);
}

TEST(DeviceModelIdentifier, SkipsZeroBytesInsteadOfStoppingAtThem) {
    std::array<char, 256> machine{};
    // Copies the ten characters without a terminator; the rest of the buffer is zero from its
    // initialisation.
    std::memcpy(machine.data(), "iPhone14,2", 10);
    EXPECT_EQ(deviceModelIdentifier(machine), "iPhone14,2");
    // Index 3 holds the letter o, so the result loses that one letter. Reading it as a C string
    // would have ended at iPh.
    machine[3] = 0;  // a zero in the middle is skipped, the rest still read
    EXPECT_EQ(deviceModelIdentifier(machine), "iPhne14,2");

    platform::test::World world;
    // The overload without an argument takes the name from the current world's profile.
    world.updateProfile([](platform::DeviceProfile& p) { p.modelIdentifier = "iPhone14,2"; });
    EXPECT_EQ(deviceModelIdentifier(), "iPhone14,2");
}

}  // namespace
}  // namespace nimbl
