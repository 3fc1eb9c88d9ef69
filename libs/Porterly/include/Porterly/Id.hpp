#pragma once
// One identifier as every lookup of the identifiers library gives it: how it
// came about at this start, its name, its value and a label for display.
#include <string>

namespace porterly {

struct Id {
    enum class CreationType { notApplicable, justGenerated, readFromFile };

    CreationType creation = CreationType::notApplicable;
    std::string name;
    /// The identifier's value.
    std::string id;
    std::string humanReadableName;

    friend bool operator==(const Id&, const Id&) = default;
};

}  // namespace porterly
