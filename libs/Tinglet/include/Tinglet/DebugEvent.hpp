#pragma once
// One monitoring event: how severe it is, the categories it files under
// (outermost first), an optional description and error code, and its
// information entries.
//
// Building an event with the checking constructor looks for the characters
// "/", line feed, "*" and "%" in its categories and writes one fault line
// naming the offending categories; the event is built all the same. Reading
// an event from JSON does not check.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Brasko/JSONValue.hpp"
#include "Tinglet/DebugEventCategory.hpp"

namespace tinglet {

struct DebugEvent {
    enum class Severity { critical, error, warning, info };
    using Info = std::map<std::string, brasko::JSONValue>;

    Severity severity = Severity::info;
    std::vector<std::string> categories;
    std::optional<std::string> description;
    std::optional<std::string> errorCode;
    Info info;

    /// An info event without categories (fields set one by one afterwards).
    DebugEvent() = default;
    /// Builds the event from its fields unchanged, after the category check.
    DebugEvent(Severity severity, std::vector<std::string> categories, std::optional<std::string> description = {},
               std::optional<std::string> errorCode = {}, Info info = {});
    /// The same, with the categories of a category path.
    template <DebugEventCategory C>
    DebugEvent(Severity severity, const CategoriesPathUpTo<C>& path, std::optional<std::string> description = {},
               std::optional<std::string> errorCode = {}, Info info = {})
        : DebugEvent(severity, path.categories(), std::move(description), std::move(errorCode), std::move(info)) {}

    friend bool operator==(const DebugEvent&, const DebugEvent&) = default;

    /// Stored form: "severity", "categories", "description" and "errorCode"
    /// (omitted when absent), "info".
    void encode(platform::Encoder& encoder) const;
    static DebugEvent decode(platform::Decoder& decoder);

    /// A readable one-line rendering, for console lines and messages.
    std::string debugDescription() const;
};

/// "critical", "error", "warning", "info".
std::string_view severityName(DebugEvent::Severity severity) noexcept;

/// The category check on its own: the offending categories in order (a
/// category is listed as often as it occurs).
std::vector<std::string> invalidCategories(const std::vector<std::string>& categories);

/// The texts of one JSON-ish list: ["a", "b\n"] with line feeds escaped.
std::string quotedList(const std::vector<std::string>& items);

}  // namespace tinglet

template <>
struct platform::RawRepresentable<tinglet::DebugEvent::Severity> {
    static constexpr std::array<std::pair<tinglet::DebugEvent::Severity, std::string_view>, 4> cases{
        {{tinglet::DebugEvent::Severity::critical, "critical"},
         {tinglet::DebugEvent::Severity::error, "error"},
         {tinglet::DebugEvent::Severity::warning, "warning"},
         {tinglet::DebugEvent::Severity::info, "info"}}};
};

template <>
struct platform::CodingTypeName<tinglet::DebugEvent::Severity> {
    static std::string get() { return "Severity"; }
};
