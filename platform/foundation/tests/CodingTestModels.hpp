/*
 * Gives the coder tests nested values whose fields are written under string keys and read back
 * under the same ones. A Person holds Address values and an optional Fruit, so one round trip
 * covers text, numbers, a flag, a list and optionals. The keys are repeated by hand in encode and
 * decode and must match; the defaulted equality then compares the result field by field.
 */
#pragma once
// Small codable models shared by the coder tests.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Coding.hpp"

namespace codingtest {

enum class Fruit { apple, pear };

}  // namespace codingtest

template <>
struct platform::RawRepresentable<codingtest::Fruit> {
    // A new enumerator needs its own row and a larger array size.
    static constexpr std::array<std::pair<codingtest::Fruit, std::string_view>, 2> cases{
        {{codingtest::Fruit::apple, "apple"}, {codingtest::Fruit::pear, "pear"}}};
};

namespace codingtest {

struct Address {
    std::string street;
    std::optional<std::string> city;

    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("street", street);
        c.encode("city", city);
    }
    static Address decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::string>("street"), c.decodeIfPresent<std::string>("city")};
    }
    friend bool operator==(const Address&, const Address&) = default;
};

struct Person {
    std::string firstName;
    std::int64_t age = 0;
    std::optional<double> score;
    bool isActive = false;
    std::vector<Address> addresses;
    std::optional<Fruit> favouriteFruit;

    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("firstName", firstName);
        c.encode("age", age);
        c.encode("score", score);
        c.encode("isActive", isActive);
        c.encode("addresses", addresses);
        c.encode("favouriteFruit", favouriteFruit);
    }
    static Person decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        // The values fill the members by position, so this order must follow the declarations
        // above. Here score is read with decodeIfPresent and favouriteFruit as a decoded optional,
        // which exercises both ways of reading one.
        return {c.decode<std::string>("firstName"),       c.decode<std::int64_t>("age"),
                c.decodeIfPresent<double>("score"),        c.decode<bool>("isActive"),
                c.decode<std::vector<Address>>("addresses"), c.decode<std::optional<Fruit>>("favouriteFruit")};
    }
    friend bool operator==(const Person&, const Person&) = default;
};

}  // namespace codingtest

