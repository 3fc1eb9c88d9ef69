#pragma once
// One name-value pair of a URL query ("name=value", or "name" alone when the
// value is absent).
#include <optional>
#include <string>

namespace platform {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const URLQueryItem&) const = default;
};

}  // namespace platform
