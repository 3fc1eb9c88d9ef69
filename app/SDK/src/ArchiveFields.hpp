#pragma once
// Reading and writing the optional text fields of archived model objects: a
// field is archived as text or as no value, and read back only when it is
// text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/ArchiveValue.hpp"
#include "platform/foundation/NSCoder.hpp"

namespace quorvo::sdk::archive {

inline std::optional<std::string> text(const platform::NSCoder& coder, std::string_view key) {
    auto value = coder.decodeObject(key);
    if (!value) return std::nullopt;
    if (const auto* text = value->get_if<std::string>()) return *text;
    return std::nullopt;
}

inline platform::ArchiveValue value(const std::optional<std::string>& field) {
    return field ? platform::ArchiveValue(*field) : platform::ArchiveValue();
}

}  // namespace quorvo::sdk::archive
