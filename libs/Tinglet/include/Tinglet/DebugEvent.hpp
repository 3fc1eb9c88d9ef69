#pragma once
// One monitoring event: how severe it is, the categories it files under, an
// optional description and error code, and its information entries.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Brasko/JSONValue.hpp"

namespace tinglet {

struct DebugEvent {
    enum class Severity { critical, error, warning, info };

    Severity severity = Severity::info;
    std::vector<std::string> categories;
    std::optional<std::string> description;
    std::optional<std::string> errorCode;
    std::map<std::string, brasko::JSONValue> info;

    friend bool operator==(const DebugEvent&, const DebugEvent&) = default;
};

}  // namespace tinglet
