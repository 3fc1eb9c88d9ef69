#pragma once
// One country of the app's catalogue, the bundle resource "Countries.json":
// a JSON array of {"name", "code", "dialCode"} objects, all three texts
// (other members are ignored). The array's order is the order consumers
// list countries in. The phone-number screen, the country-code picker, the
// automatic-call-recording dialer and the settings manager read it.
//
//   auto countries = CountryCatalogue::countriesOrEmpty();   // never fails
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"

namespace quorvo::managers {

struct Country {
    /// Display name; its first character decides the picker section.
    std::string name;
    /// Two-letter region code.
    std::string code;
    /// Dialling code, shown exactly as stored ("+1", "+1 268").
    std::string dialCode;

    friend bool operator==(const Country&, const Country&) = default;
};

class CountryCatalogue {
public:
    enum class Failure {
        /// The bundle has no "Countries.json".
        missing,
        /// The file cannot be read, is not JSON, or an element lacks a member
        /// or holds a non-text value.
        unreadable,
    };
    static constexpr std::string_view parseFailedLine = "Can't parse Countries.json";

    /// Decodes the catalogue's JSON: the whole list, or `unreadable`.
    static std::expected<std::vector<Country>, Failure> decode(const platform::Data& json);
    /// Reads the main bundle's "Countries.json".
    static std::expected<std::vector<Country>, Failure> load();
    /// What every consumer keeps: the list; an empty list when the file is
    /// missing (nothing said) or unreadable ("Can't parse Countries.json" on
    /// the console).
    static std::vector<Country> countriesOrEmpty();

    CountryCatalogue() = delete;
};

}  // namespace quorvo::managers
