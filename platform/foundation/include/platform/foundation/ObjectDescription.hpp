#pragma once
// The platform's `description` texts of Foundation objects, shared by the
// value types that print like them (property lists, keychain values):
// "2001-01-01 00:00:00 +0000" for a date, "{length = 2, bytes = 0x6869}" for
// bytes, "(\n    a,\n    b\n)" for an array and "{\n    k = v;\n}" for a
// dictionary, with texts quoted inside collections when they need it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"

namespace platform::description {

std::string ofDate(Date date);
std::string ofData(const Data& data);
/// A double as NSNumber prints it (shortest form, no trailing ".0").
std::string ofDouble(double value);
/// A text as it appears inside a collection's description.
std::string nestedText(std::string_view text);
/// An array from the descriptions of its elements (already nested).
std::string ofArray(const std::vector<std::string>& elements);
/// A dictionary from the descriptions of its keys and values (already nested).
std::string ofDictionary(const std::vector<std::pair<std::string, std::string>>& entries);
/// A nested element's description indented one level.
std::string indented(std::string_view text);
/// A text as the debug form of a string prints it: in double quotes, with
/// '"', '\\', newline, carriage return and tab escaped.
std::string debugQuoted(std::string_view text);

}  // namespace platform::description
