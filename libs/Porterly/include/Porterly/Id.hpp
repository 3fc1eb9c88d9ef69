#pragma once
// One identifier as every lookup of the identifiers library gives it: how it
// came about at this start, its name, its value and a label for display.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace porterly {

struct Id {
    /// How the value came about at this start. Coded as its raw value
    /// ("not_applicable", "just_generated", "read_from_file").
    enum class CreationType {
        /// Not stored by the library: identifier for vendor, advertising
        /// identifier, custom identifiers.
        notApplicable,
        /// No store held a value at this start; a new one was generated.
        justGenerated,
        /// The value came from one of the stores.
        readFromFile,
    };

    CreationType creation = CreationType::notApplicable;
    std::string name;
    /// The identifier's value.
    std::string id;
    std::string humanReadableName;

    friend bool operator==(const Id&, const Id&) = default;
};

}  // namespace porterly

template <>
struct platform::RawRepresentable<porterly::Id::CreationType> {
    using C = porterly::Id::CreationType;
    static constexpr std::array<std::pair<C, std::string_view>, 3> cases{{
        {C::notApplicable, "not_applicable"},
        {C::justGenerated, "just_generated"},
        {C::readFromFile, "read_from_file"},
    }};
};
